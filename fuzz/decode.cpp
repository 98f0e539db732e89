// The four decoders with the fit, as a photo or a logo reaches them. The first byte chooses
// the decoder (its two low bits) and the fit's long side; the rest is the file.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "imaging/decode.hpp"

namespace {

using varaza::imaging::ImageFormat;

constexpr std::array kFormats{ImageFormat::jpeg, ImageFormat::png, ImageFormat::webp,
                              ImageFormat::tiff};
// 0 keeps the decoded size; the others reduce, some by a decoder's own scale.
constexpr std::array<std::uint32_t, 8> kLongSides{0, 1, 3, 16, 64, 200, 1600, 100'000};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t choice = data[0];
  const ImageFormat format = kFormats[choice & 3];
  const std::uint32_t long_side = kLongSides[(choice >> 2) % kLongSides.size()];
  (void)varaza::imaging::decode_fitted(format, std::span(data + 1, size - 1), long_side);
  return 0;
}
