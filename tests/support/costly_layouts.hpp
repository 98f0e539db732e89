#pragma once
// Small image files whose layout, not their pixels, would make a decoder work for minutes
// or hold gigabytes: for the tests of the decoders' bounds and for the benchmarks.
#include <cstdint>
#include <optional>
#include <string>

#include "support/image_fixtures.hpp"

namespace varaza::testing {

// An 8-bit RGBA PNG of `image` whose deflate stream goes on after the last row with
// `zeros` bytes of zeros. With `cut_after_rows`, the file ends that many bytes of the
// stream after the last row's data, its chunks still declaring the whole stream.
Bytes png_with_long_stream(const imaging::RgbaImage& image, std::uint64_t zeros,
                           std::optional<std::size_t> cut_after_rows = {});

// A progressive grey JPEG of one flat shade whose last scan (every AC coefficient, at full
// precision) is repeated until the file has `scans` scans; libjpeg finds each one valid.
Bytes jpeg_with_repeated_scan(std::uint32_t width, std::uint32_t height, int scans);

// Writes to `path` a 64 x 48 grey PNG with `count` eXIf chunks of `length` bytes before its
// image data, each an EXIF block of the given orientation followed by zeros. The zeros are
// left as a hole in the file, so a chunk of gigabytes costs little disk.
void write_png_with_exif_chunks(const std::string& path, std::uint32_t length, int count,
                                std::uint16_t orientation);

}  // namespace varaza::testing

// TIFF
namespace varaza::testing {

// An 8-bit grey picture stored as it is (uncompressed) in pieces of `piece_width` x
// `piece_length` pixels: tiles, or strips of `piece_length` rows when `piece_width` is 0.
// Pixel (x, y) is (5x + 3y) mod 256, in every layout.
struct GreyTiffPieces {
  std::uint32_t width = 1;
  std::uint32_t height = 1;
  std::uint32_t piece_width = 0;
  std::uint32_t piece_length = 1;
};
// Writes it to `path` a megabyte at a time, however many pieces it has (the file must stay
// within 4 GiB). With `holes`, everything after its directory (the pieces' places and
// sizes, the pixels) is left as a hole, for files refused before any of it is read.
void write_grey_tiff_in_pieces(const std::string& path, const GreyTiffPieces& layout,
                               bool holes = false);

}  // namespace varaza::testing
