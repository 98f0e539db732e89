// The EXIF orientation reader, on the block as a JPEG, PNG or WebP file carries it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "imaging/orientation.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto tag =
      static_cast<std::uint8_t>(varaza::imaging::exif_orientation(std::span(data, size)));
  if (tag < 1 || tag > 8) std::abort();  // an orientation no image can be turned by
  return 0;
}
