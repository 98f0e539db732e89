// Records read from the service's answers: integers in range, optional and defaulted
// members, nested records and lists, everything not listed skipped while it is parsed.
// The first byte chooses the record.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "gallery/gallery_list.hpp"
#include "json/record.hpp"
#include "selection/records.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] & 1)
    (void)varaza::json::read_text<varaza::gallery::ListGalleriesResponse>(text);
  else
    (void)varaza::json::read_text<varaza::selection::SelectionsResponse>(text);
  return 0;
}
