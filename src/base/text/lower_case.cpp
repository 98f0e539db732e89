#include "text/lower_case.hpp"

#include <unicode/bytestream.h>
#include <unicode/casemap.h>

#include <stdexcept>

namespace varaza {

std::string lower_case(std::string_view text) {
  std::string lowered;
  icu::StringByteSink<std::string> sink(&lowered, static_cast<int32_t>(text.size()));
  UErrorCode status = U_ZERO_ERROR;
  // "" is the root locale; a null one would follow the environment.
  icu::CaseMap::utf8ToLower("", 0, icu::StringPiece(text.data(), static_cast<int32_t>(text.size())),
                            sink, nullptr, status);
  if (U_FAILURE(status))
    throw std::runtime_error(std::string("lower-casing failed: ") + u_errorName(status));
  return lowered;
}

}  // namespace varaza
