#pragma once
// The detail text of a file-system failure: the system's message for the error number,
// always in the C locale so the page gets the same words on every desktop, then
// " (os error N)".
#include <locale.h>
#include <string.h>

#include <memory>
#include <string>
#include <type_traits>

namespace varaza {

inline std::string io_error_text(int error_number) {
  struct LocaleFree {
    void operator()(locale_t locale) const { freelocale(locale); }
  };
  static const std::unique_ptr<std::remove_pointer_t<locale_t>, LocaleFree> c_locale(
      newlocale(LC_ALL_MASK, "C", nullptr));
  const char* message =
      c_locale ? strerror_l(error_number, c_locale.get()) : strerror(error_number);
  return std::string(message) + " (os error " + std::to_string(error_number) + ")";
}

}  // namespace varaza
