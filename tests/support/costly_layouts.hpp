#pragma once
// Small image files whose layout, not their pixels, would make a decoder work for minutes
// or hold gigabytes: for the tests of the decoders' bounds and for the benchmarks.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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

// JPEG: scans and markers.

struct RepeatedJpegScans {
  std::uint32_t width = 64;
  std::uint32_t height = 48;
  std::vector<JpegScan> script;  // a valid progression of the one component, as encoders write
  // The script's scans from this one on are repeated in turn; not the first, whose bytes
  // begin with the file's header.
  std::size_t repeat_from = 1;
  int scans = 0;            // until the file has this many in all
  bool arithmetic = false;  // arithmetic-coded instead of Huffman-coded
};
// A progressive grey JPEG of one flat shade with the scans of `layout`: libjpeg's encoder
// writes the script, then the bytes of its repeated scans (each behind the tables written
// before it) are copied until the file has `layout.scans` scans.
Bytes jpeg_with_repeated_scans(const RepeatedJpegScans& layout);

// A 64 x 48 grey JPEG whose start-of-image marker is followed by one APP1 marker for each
// of `blocks`, holding it.
Bytes jpeg_after_app1_markers(const std::vector<Bytes>& blocks);
// Writes to `path` the same picture behind `count` APP1 markers of `length` bytes each, all
// zeros, left as holes in the file, so that a file of gigabytes costs little disk.
void write_jpeg_after_app1_flood(const std::string& path, int count, std::uint16_t length);

// PNG: a chunk between the palette and the image data.

// Writes to `path` a 64 x 48 PNG of four palette colours with a chunk of `type` and
// `length` bytes of zeros after its palette, and returns the image it holds. The zeros are
// left as a hole in the file, so a chunk of gigabytes costs little disk; with
// `cut_after_header` the file ends at the chunk's header.
imaging::RgbaImage write_png_with_chunk(const std::string& path, const char* type,
                                        std::uint32_t length, bool cut_after_header = false);

// TIFF

// An 8-bit grey picture stored as it is (uncompressed) in pieces of `piece_width` x
// `piece_length` pixels: tiles, or strips of `piece_length` rows when `piece_width` is 0.
// Pixel (x, y) is (5x + 3y) mod 256, in every layout.
struct GreyTiffPieces {
  std::uint32_t width = 1;
  std::uint32_t height = 1;
  std::uint32_t piece_width = 0;
  std::uint32_t piece_length = 1;
  bool column_by_column = false;  // tiles stored a column of them after another, not a row
};
// Writes it to `path` a megabyte at a time, however many pieces it has (the file must stay
// within 4 GiB).
void write_grey_tiff_in_pieces(const std::string& path, const GreyTiffPieces& layout);

// A grey TIFF of `width` x `height` pixels in one JPEG-compressed strip: `jpeg`, a whole
// JPEG file of that size (tables included, as the strip may hold them), as the strip's bytes.
Bytes grey_tiff_of_jpeg(std::uint32_t width, std::uint32_t height, const Bytes& jpeg);

// A grey picture of `width` x `height` pixels in strips of `rows_per_strip` rows under
// `compression`, every strip's bytes the same `piece`, at one place in the file that every
// strip's offset names (a SHORT), with BYTE or SHORT byte counts: millions of strips in a few
// bytes of data.
struct SharedStripTiff {
  std::uint32_t width = 1;
  std::uint32_t height = 1;
  std::uint32_t rows_per_strip = 1;
  std::uint16_t compression = 1;  // stored as it is
  Bytes piece = {0x80};
};
// Writes it to `path` a megabyte at a time (the file must stay within 4 GiB).
void write_tiff_of_one_shared_strip(const std::string& path, const SharedStripTiff& layout);

// A tag of a TIFF's first directory, its data `count` values of `type`, all zeros.
struct TiffTag {
  std::uint16_t tag = 0;
  std::uint16_t type = 1;  // BYTE
  std::uint64_t count = 0;
};
struct GreyTiffWithTags {
  std::vector<TiffTag> tags;
  bool big_endian = false;
  bool big_tiff = false;
};
// Writes to `path` a 64 x 48 grey TIFF in one strip, pixel (x, y) being (5x + 3y) mod 256,
// whose first directory also holds `layout.tags`. Their data is left as a hole at the end of
// the file, so that tags of gigabytes cost little disk.
void write_grey_tiff_with_tags(const std::string& path, const GreyTiffWithTags& layout);

// WebP

// A lossy WebP of `image` at quality 90; with its alpha, when not `none`, in an ALPH chunk,
// compressed (losslessly) or raw.
enum class WebpAlpha { none, compressed, raw };
Bytes lossy_webp(const imaging::RgbaImage& image, WebpAlpha alpha = WebpAlpha::none);

// One chunk of a WebP file. `length`, when larger than the data, is what the chunk declares,
// the rest zeros: a hole in a file written by write_webp_chunks, so that a chunk of
// gigabytes costs little disk.
struct WebpChunk {
  std::string type;  // four characters
  Bytes data;
  std::uint64_t length = 0;  // 0: the data's
};
// The chunks of the WebP file `webp` after its RIFF header; a simple file's one chunk
// behind a VP8X chunk naming its size and alpha, so that other chunks may join it.
std::vector<WebpChunk> extended_webp_chunks(const Bytes& webp);
// The RIFF file of `chunks`, each padded to an even length, its header giving `riff_size`
// if given instead of the true size.
Bytes webp_of_chunks(const std::vector<WebpChunk>& chunks,
                     std::optional<std::uint32_t> riff_size = {});
void write_webp_chunks(const std::string& path, const std::vector<WebpChunk>& chunks);

// A bare lossless (VP8L) stream naming `width` x `height` pixels, its header then zeros: for
// images refused from their header, too large to write in a test.
Bytes lossless_webp_header(std::uint32_t width, std::uint32_t height);

// A lossless picture of `width` x `height` pixels (both multiples of 4) whose header names
// `groups` Huffman groups, the 4 x 4 blocks naming them in turn (or only the first and the
// last), every block then opaque black: libwebp builds every group's tables before it
// decodes a pixel.
struct LosslessGroups {
  std::uint32_t width = 64;
  std::uint32_t height = 64;
  std::uint32_t groups = 1;  // at most 65,536, and one per block unless only the ends are named
  // Each group's codes as long as they come: a colour cache of 11 bits, green over its 2,328
  // symbols, red, blue and alpha over their 256; otherwise each a single symbol, of no bits.
  bool large = false;
  bool only_ends_named = false;
};
// The picture as a lossless WebP file.
Bytes lossless_webp_with_groups(const LosslessGroups& layout);
// The same picture as a compressed ALPH chunk's data (its byte of flags, then the image
// stream, which has no header of its own), its alpha taken from green (black: transparent).
Bytes alpha_with_groups(const LosslessGroups& layout);
// A lossy WebP of `photo` whose ALPH chunk is that of `layout`, given the photo's size.
Bytes lossy_webp_with_alpha_groups(const imaging::RgbaImage& photo, LosslessGroups layout);

}  // namespace varaza::testing
