/*
 * Picks an image format from a file name's extension and refuses images whose decoded size would
 * exceed kDecodedSizeLimit. The format search is a linear scan of a small table that accepts both
 * spellings of jpeg and tiff. Both size checks share one error message.
 */
#include "imaging/image_format.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "text/file_name.hpp"
#include "text/utf8.hpp"

namespace varaza::imaging {
namespace {

constexpr std::array<std::pair<std::string_view, ImageFormat>, 6> kExtensions{{
    {"jpg", ImageFormat::jpeg},
    {"jpeg", ImageFormat::jpeg},
    {"png", ImageFormat::png},
    {"webp", ImageFormat::webp},
    {"tif", ImageFormat::tiff},
    {"tiff", ImageFormat::tiff},
}};

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
  // std::ranges::equal also compares the lengths, so "jpg" never matches "jpeg".
  return std::ranges::equal(a, b, [](char x, char y) {
    // Only A-Z are folded; every other byte, including non-ASCII ones, must match exactly.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    return lower(x) == lower(y);
  });
}

}  // namespace

Expected<ImageFormat, std::string> format_for_path(std::string_view path) {
  // Only the last path component is used, so a dot in a directory name is never taken for the
  // extension.
  const auto extension = file_extension(last_component(path));
  if (!extension)
    return unexpected(std::string("the file has no extension naming an image format"));
  for (const auto& [name, format] : kExtensions) {
    if (equal_ignoring_ascii_case(*extension, name)) return format;
  }
  return unexpected("the file extension \"." + lossy_utf8(*extension) +
                    "\" names no supported image format");
}

namespace {

std::string too_large(std::uint32_t width, std::uint32_t height) {
  return "the image is too large: " + std::to_string(width) + " x " + std::to_string(height) +
         " pixels need more than the 512 MiB allowed for one decoded image";
}

}  // namespace

Expected<void, std::string> check_decoded_size(std::uint32_t width, std::uint32_t height,
                                               std::uint32_t bytes_per_pixel) {
  // At most 2^32 * 2^32 * 16: compute in 128 bits so no size can wrap past the limit.
  const unsigned __int128 bytes = static_cast<unsigned __int128>(width) * height * bytes_per_pixel;
  // For example, 16384 x 16384 x 3 gives 805,306,368 bytes and is refused, while 8192 x 8192 x 4
  // gives 268,435,456 bytes and passes.
  if (bytes <= kDecodedSizeLimit) return {};
  return unexpected(too_large(width, height));
}

Expected<void, std::string> check_working_size(std::uint32_t width, std::uint32_t height,
                                               std::uint64_t bytes) {
  // The caller computes `bytes`; width and height are used only in the message.
  if (bytes <= kDecodedSizeLimit) return {};
  return unexpected(too_large(width, height));
}

}  // namespace varaza::imaging
