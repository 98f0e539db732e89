/*
 * Formats an errno value as the system's message in the "C" locale, followed by its number.
 */
#include "error/io_error.hpp"

#include <locale.h>
#include <string.h>

namespace varaza {
namespace {

locale_t c_locale() {
  // Created once and kept for the program's life. newlocale gives 0 on failure.
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return locale;
}

}  // namespace

std::string io_error_text(int errnum) {
  const locale_t locale = c_locale();
  // If the "C" locale could not be created, the text falls back, e.g. errnum 2 gives "Unknown
  // error (os error 2)".
  std::string text = locale ? strerror_l(errnum, locale) : "Unknown error";
  return text + " (os error " + std::to_string(errnum) + ")";
}

}  // namespace varaza
