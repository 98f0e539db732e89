// varaza-bench-large-photos: peak memory of process_and_encode at maxDimension 2048 for
// photos whose full-size RGBA image would be large: a 23,170 x 23,170 1-bit PNG (the
// largest square the decoded-size limit accepts at a byte a pixel) and a 6000 x 4000
// 16-bit RGB TIFF; then shapes whose samples pass that limit but whose RGBA rows
// would not: refused from their header, or fitted within the limit; then
// TIFF layouts: 16384 x 8160 32-bit float grey (534 MB of samples, just within the limit)
// in one strip and in one tile, one float RGBA pixel in an 8192 x 4096 tile (512 MiB
// as a whole tile), and an ordinary 6000 x 4000 8-bit RGB photo in 256-pixel tiles; then
// a grey picture of 1 x 17,292,396 pixels in one strip, fitted by 8,443 times down, and its
// square twin of 4158 x 4159 pixels (a fit by a large factor should cost about what its
// twin's does); then 8-bit layouts decoded through libtiff's RGBA conversion beside their
// one-strip twins (a 23,168-pixel grey square in one deflated tile, an 8000 x 6000 RGB photo
// in separate planes of one strip each); last, small files whose layout, not their pixels,
// would make them costly: a 64 x 48 PNG whose stream goes on with 2 GiB of zeros after its
// last row, an 8192 x 8192 progressive JPEG whose last scan is repeated 20,000 times
// (refused within a few scans), and a 64 x 48 PNG with an eXIf chunk of 2 GiB (a sparse file);
// and a 64 x 48 palette PNG with an unknown critical chunk of 2 GiB (sparse), refused from
// its header, beside its plain twin; then 8192-pixel JPEGs in the costliest progressions the
// scan budget admits (a point transform of 5, or 4 arithmetic-coded, whose 5 is refused; DC and
// AC in eight bands at 3, refined three times; grey Huffman- and arithmetic-coded, and 4:2:0)
// beside libjpeg's own progression of the same picture, and TIFFs of one JPEG strip whose
// refinement is repeated to 100 scans (16384 pixels, beside the plain progression; 23,168, whose
// coefficients pass the budget, beside that JPEG on its own); then a 16384-pixel progressive grey
// JPEG with its refinement repeated (Huffman, arithmetic) or its last scans cycled, and a 64 x 48
// JPEG behind 100,000 empty or 16,000 64 KB APP1 markers, against the same files plain; then TIFFs
// of millions of pieces against their one-strip twins: a 1 x 67,000,000 grey picture in one-row
// strips, an 8192 x 8192 one in one-pixel tiles and in 16 x 16 tiles stored row by row or column
// by column; TIFFs whose strips all name one place in the file (1 x 67,000,000 one-row strips of
// one byte; 1 x 67,000,000 and 1 x 4,194,304 in 8-row JPEG strips; 1 x 16,000,000 and 1 x
// 400,000,000 in one-row Deflate strips of one 9-byte stream); and 64 x 48 grey TIFFs with 400 MB
// tags (sparse files: five of kinds it has no use for, one XMP packet, eight unknown ones) against
// the same picture without them. WebP layouts are decoded and fitted alone, from their file and
// from their bytes in memory, beside their twins: an 8192 x 8192 lossy photo with compressed and
// with raw alpha against the same without alpha, a 4096 x 4096 lossless photo of about 50 MB, a
// 1024 x 1024 lossy photo behind a 64 MiB ICC profile (a sparse file) against the photo alone,
// and 1024 x 1024 lossless pictures naming 65,536 Huffman groups, 20,000 large ones, 65,536 of
// which two are used, and 230 large ones (about the most admitted), against the same picture
// plainly stored, and a 1024 x 1024 lossy photo whose alpha names 65,536 groups or 230 large
// ones against the same photo with cwebp's alpha. The PNGs with a palette or transparency chunk
// of 2 GiB (sparse) stand beside the palette PNG. An argument keeps only the files whose name
// holds it
// (`varaza-bench-large-photos webp`). Each photo is processed in a fresh process of its own, so
// memory kept by the allocator from making the files counts for nothing.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "imaging/decode.hpp"
#include "publish/process_and_encode.hpp"
#include "support/costly_layouts.hpp"
#include "support/image_fixtures.hpp"

namespace {

using namespace varaza;
using namespace varaza::publish;
using namespace varaza::watermark;

// The refusals a costly layout is meant to meet: a size past the limits, a PNG's unknown
// critical chunk, a TIFF's tiles under 16 pixels, and JPEG scans past what a progression needs or
// out of its order.
const char* const kExpectedRefusals[] = {"512 MiB allowed",
                                         "unknown critical chunk",
                                         "more than such a chunk holds",
                                         "unsupported TIFF tile size",
                                         "than its pixels are worth decoding",
                                         "the JPEG file's scans",
                                         "Inconsistent progression sequence"};

long status_kib(const char* field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::string(field).size());
  }
  return -1;
}

int measure(const std::string& path) {
  const WatermarkPreset preset{WatermarkContent{WatermarkText{"\xC2\xA9 Varaza Studio"}},
                               {WatermarkPosition::bottomRight},
                               0.5f,
                               0.3f,
                               0.03f,
                               2048};
  const long before = status_kib("VmRSS:");
  const auto start = std::chrono::steady_clock::now();
  auto encoded = process_and_encode(FilePath::from_text(path).value(), preset, {});
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  const double peak_mb = (status_kib("VmHWM:") - before) / 1024.0;
  const auto name = std::filesystem::path(path).filename();
  if (!encoded) {
    const std::string error = encoded.error().to_json_text();
    std::printf("%s: refused, peak %.1f MB above the %.1f MB at start, %.0f ms: %s\n", name.c_str(),
                peak_mb, before / 1024.0, ms, error.c_str());
    const bool expected =
        std::any_of(std::begin(kExpectedRefusals), std::end(kExpectedRefusals),
                    [&](const char* refusal) { return error.find(refusal) != std::string::npos; });
    return expected ? 0 : 1;
  }
  std::printf("%s: peak %.1f MB above the %.1f MB at start, %.0f ms, photo %zu bytes\n",
              name.c_str(), peak_mb, before / 1024.0, ms, encoded->photo.size());
  return 0;
}

imaging::RgbaImage photo_pattern() {
  return testing::pattern_image(6000, 4000, [](std::uint32_t x, std::uint32_t y) {
    return testing::Pixel{std::uint8_t(x / 24), std::uint8_t(y / 16), std::uint8_t((x ^ y) & 0xFF),
                          255};
  });
}

// An 8-bit grey TIFF in one strip: a picture of extreme shape, fitted by thousands of times
// along its long side, against its square twin of (nearly) the same pixel count.
testing::Bytes grey_strip_tiff(std::uint32_t width, std::uint32_t height) {
  const imaging::RgbaImage image =
      testing::pattern_image(width, height, [](std::uint32_t x, std::uint32_t y) {
        const auto grey = std::uint8_t((x + y) / 64 * 37);
        return testing::Pixel{grey, grey, grey, 255};
      });
  return testing::tiff_file(image, {.samples = 1, .rows_per_strip = 0});
}

// A floating-point TIFF of `options`, all zero.
testing::Bytes zero_float_tiff(const testing::SampleTiffFixture& options) {
  const int channels = (options.colour == testing::TiffColour::grey ? 1 : 3) + options.alpha;
  return testing::sample_tiff(
      testing::Bytes(std::size_t{options.width} * options.height * channels * 4), options);
}

// Processes the photo at `path` in a fresh process; whether it went as expected.
bool measured_in_child(const char* program, const std::string& path,
                       const char* mode = "--measure") {
  const pid_t child = ::fork();
  if (child == 0) {
    ::execl("/proc/self/exe", program, mode, path.c_str(), static_cast<char*>(nullptr));
    std::_Exit(127);
  }
  int child_status = 0;
  ::waitpid(child, &child_status, 0);
  return WIFEXITED(child_status) && WEXITSTATUS(child_status) == 0;
}

// The files whose layout would make them costly, each written where it is named.
using FileWriter = std::function<void(const std::string& path)>;
const std::pair<std::string, FileWriter> kCostlyLayouts[] = {
    {"long-stream-64x48.png",
     [](const std::string& path) {
       const imaging::RgbaImage image = testing::quadrant_image(64, 48);
       testing::write_file(path, testing::png_with_long_stream(image, std::uint64_t{2} << 30));
     }},
    {"repeated-scan-8192x8192.jpg",
     [](const std::string& path) {
       testing::write_file(path, testing::jpeg_with_repeated_scan(8192, 8192, 20'000));
     }},
    {"exif-2gib-64x48.png",
     [](const std::string& path) { testing::write_png_with_exif_chunks(path, 0x7FFF'FFFF, 1, 6); }},
    // PNG: an unknown critical chunk, and the same picture with an empty ancillary one.
    {"unknown-critical-2gib-64x48.png",
     [](const std::string& path) { testing::write_png_with_chunk(path, "ABCD", 0x7FFF'FFFF); }},
    {"palette-64x48.png",
     [](const std::string& path) { testing::write_png_with_chunk(path, "abCD", 0); }},
    // PNG: a palette, and transparency, longer than their kind can be.
    {"palette-2gib-64x48.png",
     [](const std::string& path) { testing::write_png_with_chunk(path, "PLTE", 0x7FFF'FFFF); }},
    {"transparency-2gib-64x48.png",
     [](const std::string& path) { testing::write_png_with_chunk(path, "tRNS", 0x7FFF'FFFF); }},
};

// JPEG: a 16384-pixel grey square (the largest the coefficient limit lets through) in three
// progressive scans, then with the refinement repeated to 500 scans (Huffman and
// arithmetic-coded) and with the last two scans repeated in turn, which no check of the
// progression's order sees (all 63 AC coefficients, or one); a 64 x 48 photo behind 100,000 empty
// APP1 markers (400 KB) and behind 16,000 of 64 KB (a sparse 1 GB file), against the same photo
// plain.
std::vector<std::pair<std::string, FileWriter>> jpeg_layouts() {
  const testing::RepeatedJpegScans square{
      .width = 16384,
      .height = 16384,
      .script = {{{0}, 0, 0, 0, 0}, {{0}, 1, 63, 0, 1}, {{0}, 1, 63, 1, 0}}};
  const auto repeated = [=](std::size_t from, int scans, bool arithmetic) {
    auto layout = square;
    layout.repeat_from = from, layout.scans = scans, layout.arithmetic = arithmetic;
    return [=](const std::string& path) {
      testing::write_file(path, testing::jpeg_with_repeated_scans(layout));
    };
  };
  // The scans that cost the most for what they are charged: one coefficient a scan.
  const auto one_coefficient_cycled = [=](const std::string& path) {
    auto layout = square;
    layout.script = {{{0}, 0, 0, 0, 0}, {{0}, 2, 63, 0, 0}, {{0}, 1, 1, 0, 1}, {{0}, 1, 1, 1, 0}};
    layout.repeat_from = 2, layout.scans = 500;
    testing::write_file(path, testing::jpeg_with_repeated_scans(layout));
  };
  // libjpeg's own progression of a grey picture, and the costliest ones the scan budget lets
  // through: a point transform of 5 (4 arithmetic-coded; its 5 refused), and DC and AC in eight
  // bands at 3 with three refinements, of an 8192-pixel square (grey; 4:2:0 as jpegtran writes
  // it, beside the same photo in libjpeg's own progression).
  const auto flat = [](std::uint32_t side, testing::JpegFixture options) {
    return [=](const std::string& path) {
      testing::write_file(
          path, testing::jpeg_of_rows(side, side, options, [=](std::uint32_t, std::uint8_t* rgba) {
            std::memset(rgba, 128, side * 4);
          }));
    };
  };
  const auto point_transform = [](int bits) {
    std::vector<testing::JpegScan> script = {{{0}, 0, 0, 0, 0}, {{0}, 1, 63, 0, bits}};
    for (int bit = bits; bit > 0; --bit) script.push_back({{0}, 1, 63, bit, bit - 1});
    return script;
  };
  const auto eight_bands = [](int components) {
    std::vector<testing::JpegScan> script;
    const std::vector<int> all = components == 1 ? std::vector<int>{0} : std::vector<int>{0, 1, 2};
    script.push_back({all, 0, 0, 0, 3});
    const int bands[][2] = {{1, 1}, {2, 2}, {3, 5}, {6, 9}, {10, 14}, {15, 27}, {28, 44}, {45, 63}};
    for (const auto& band : bands) script.push_back({{0}, band[0], band[1], 0, 3});
    for (int c = 1; c < components; ++c) script.push_back({{c}, 1, 63, 0, 3});
    for (int bit = 3; bit > 0; --bit) {
      script.push_back({all, 0, 0, bit, bit - 1});
      for (int c = 0; c < components; ++c) script.push_back({{c}, 1, 63, bit, bit - 1});
    }
    return script;
  };
  // A TIFF of one JPEG strip: the arithmetic-coded refinement repeated to 100 scans (libtiff's
  // own limit), beside the plain progression; and the same at 23,168 pixels, whose coefficients
  // pass the budget, beside that JPEG on its own.
  const auto tiff_strip = [=](std::uint32_t side, int scans) {
    return [=](const std::string& path) {
      auto layout = square;
      layout.width = side, layout.height = side;
      layout.repeat_from = 2, layout.scans = scans, layout.arithmetic = true;
      testing::write_file(
          path, testing::grey_tiff_of_jpeg(side, side, testing::jpeg_with_repeated_scans(layout)));
    };
  };
  const auto jpeg_of = [=](std::uint32_t side, int scans) {
    return [=](const std::string& path) {
      auto layout = square;
      layout.width = side, layout.height = side;
      layout.repeat_from = 2, layout.scans = scans, layout.arithmetic = true;
      testing::write_file(path, testing::jpeg_with_repeated_scans(layout));
    };
  };
  return {
      {"grey-8192-progressive.jpg", flat(8192, {.grey = true, .progressive = true})},
      {"grey-8192-point-transform-5.jpg", flat(8192, {.grey = true, .scans = point_transform(5)})},
      {"grey-8192-eight-bands.jpg", flat(8192, {.grey = true, .scans = eight_bands(1)})},
      {"grey-8192-progressive-arithmetic.jpg",
       flat(8192, {.grey = true, .progressive = true, .arithmetic = true})},
      {"grey-8192-point-transform-4-arithmetic.jpg",
       flat(8192, {.grey = true, .scans = point_transform(4), .arithmetic = true})},
      {"grey-8192-point-transform-5-arithmetic.jpg",
       flat(8192, {.grey = true, .scans = point_transform(5), .arithmetic = true})},
      {"grey-8192-eight-bands-arithmetic.jpg",
       flat(8192, {.grey = true, .scans = eight_bands(1), .arithmetic = true})},
      {"ycc420-8192-progressive.jpg", flat(8192, {.subsampled = true, .progressive = true})},
      {"ycc420-8192-eight-bands.jpg", flat(8192, {.subsampled = true, .scans = eight_bands(3)})},
      {"grey-16384-jpeg-strip-progressive.tif", tiff_strip(16384, 3)},
      {"grey-16384-jpeg-strip-refinement-repeated.tif", tiff_strip(16384, 100)},
      {"grey-23168-jpeg-strip-refinement-repeated.tif", tiff_strip(23168, 100)},
      {"grey-23168-refinement-repeated-arithmetic.jpg", jpeg_of(23168, 100)},
      {"grey-16384-progressive.jpg", repeated(2, 3, false)},
      {"grey-16384-refinement-repeated.jpg", repeated(2, 500, false)},
      {"grey-16384-refinement-repeated-arithmetic.jpg", repeated(2, 500, true)},
      {"grey-16384-scans-cycled.jpg", repeated(1, 500, false)},
      {"grey-16384-one-coefficient-cycled.jpg", one_coefficient_cycled},
      {"app1-none-64x48.jpg",
       [](const std::string& path) {
         testing::write_file(path, testing::jpeg_after_app1_markers({}));
       }},
      {"app1-100000-empty-64x48.jpg",
       [](const std::string& path) {
         testing::write_file(
             path, testing::jpeg_after_app1_markers(std::vector<testing::Bytes>(100'000)));
       }},
      {"app1-16000-of-64kb-64x48.jpg",
       [](const std::string& path) { testing::write_jpeg_after_app1_flood(path, 16'000, 0xFFFF); }},
  };
}

using Photo = std::pair<std::string, std::function<testing::Bytes()>>;

// An 8-bit picture of `options`, smooth enough to deflate well, as a photo's flat areas do.
testing::Bytes gradient_tiff(testing::SampleTiffFixture options) {
  options.bits = 8, options.floating_point = false, options.predictor = true;
  const std::size_t channels = options.colour == testing::TiffColour::grey ? 1 : 3;
  testing::Bytes samples(std::size_t{options.width} * options.height * channels);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const std::size_t pixel = i / channels;
    samples[i] = static_cast<std::uint8_t>(pixel % options.width / 97 + pixel / options.width / 89 +
                                           i % channels * 40);
  }
  return testing::sample_tiff(samples, options);
}

// Layouts whose strips or tiles hold many of the bands the fit reads at a time.
std::vector<Photo> tiff_layout_photos() {
  constexpr std::uint32_t kSide = 23168;
  const testing::SampleTiffFixture grey{
      .width = kSide, .height = kSide, .colour = testing::TiffColour::grey};
  const testing::SampleTiffFixture rgb{.width = 8000, .height = 6000};
  return {
      {"grey-23168-one-strip.tif",
       [=] {
         auto options = grey;
         options.rows_per_strip = kSide;
         return gradient_tiff(options);
       }},
      {"grey-23168-one-tile.tif",
       [=] {
         auto options = grey;
         options.tile_size = kSide, options.tile_length = kSide;
         return gradient_tiff(options);
       }},
      {"rgb-8000x6000-one-strip.tif",
       [=] {
         auto options = rgb;
         options.rows_per_strip = 6000;
         return gradient_tiff(options);
       }},
      {"rgb-8000x6000-planes-one-strip-each.tif",
       [=] {
         auto options = rgb;
         options.rows_per_strip = 6000, options.separate_planes = true;
         return gradient_tiff(options);
       }},
  };
}

// TIFF: pictures in millions of strips or tiles, each against the same pixels in one strip.
const std::pair<std::string, testing::GreyTiffPieces> kTiffPieces[] = {
    {"grey-1x67000000-one-row-strips.tif", {.width = 1, .height = 67'000'000, .piece_length = 1}},
    {"grey-1x67000000-one-strip.tif",
     {.width = 1, .height = 67'000'000, .piece_length = 67'000'000}},
    {"grey-8192x8192-1x1-tiles.tif",
     {.width = 8192, .height = 8192, .piece_width = 1, .piece_length = 1}},
    {"grey-8192x8192-one-strip.tif", {.width = 8192, .height = 8192, .piece_length = 8192}},
    {"grey-8192x8192-16x16-tiles.tif",
     {.width = 8192, .height = 8192, .piece_width = 16, .piece_length = 16}},
    {"grey-8192x8192-16x16-tiles-column-by-column.tif",
     {.width = 8192,
      .height = 8192,
      .piece_width = 16,
      .piece_length = 16,
      .column_by_column = true}},
};

// TIFF: millions of strips in a few bytes, every strip the same piece at one place; then a
// small picture with tags of hundreds of megabytes, against the same without them.
std::vector<std::pair<std::string, FileWriter>> tiff_piece_and_tag_layouts() {
  const testing::Bytes one_deflated_byte = {0x78, 0x9C, 0x6B, 0x00, 0x00, 0x00, 0x81, 0x00, 0x81};
  const std::pair<std::string, testing::SharedStripTiff> shared[] = {
      {"grey-1x67000000-one-row-strips-one-place.tif", {.width = 1, .height = 67'000'000}},
      {"grey-1x67000000-8-row-jpeg-strips.tif",
       {.width = 1, .height = 67'000'000, .rows_per_strip = 8, .compression = 7}},
      {"grey-1x4194304-8-row-jpeg-strips.tif",
       {.width = 1, .height = 4'194'304, .rows_per_strip = 8, .compression = 7}},
      {"grey-1x16000000-one-row-deflate-strips.tif",
       {.width = 1, .height = 16'000'000, .compression = 8, .piece = one_deflated_byte}},
      {"grey-1x400000000-one-row-deflate-strips.tif",
       {.width = 1, .height = 400'000'000, .compression = 8, .piece = one_deflated_byte}},
  };
  constexpr std::uint64_t kTag = 400'000'000;
  const testing::TiffTag five[] = {
      {270, 2, kTag}, {700, 1, kTag}, {34377, 1, kTag}, {34675, 7, kTag}, {60000, 7, kTag}};
  testing::GreyTiffWithTags unknown;
  for (std::uint16_t tag = 60000; tag < 60008; ++tag) unknown.tags.push_back({tag, 7, kTag});
  const std::pair<std::string, testing::GreyTiffWithTags> tagged[] = {
      {"grey-64x48-plain.tif", {}},
      {"grey-64x48-five-400mb-tags.tif", {{std::begin(five), std::end(five)}}},
      {"grey-64x48-400mb-xmp.tif", {{{700, 1, kTag}}}},
      {"grey-64x48-eight-unknown-400mb-tags.tif", unknown},
  };
  std::vector<std::pair<std::string, FileWriter>> layouts;
  for (const auto& [name, layout] : shared) {
    layouts.push_back({name, [layout = layout](const std::string& path) {
                         testing::write_tiff_of_one_shared_strip(path, layout);
                       }});
  }
  for (const auto& [name, layout] : tagged) {
    layouts.push_back({name, [layout = layout](const std::string& path) {
                         testing::write_grey_tiff_with_tags(path, layout);
                       }});
  }
  return layouts;
}

// WebP

// Decodes and fits to 2048 the WebP photo at `path`, from the file or from its bytes read
// into memory first.
int measure_webp_decode(const std::string& path, bool from_memory) {
  const testing::Bytes bytes = from_memory ? testing::read_whole_file(path) : testing::Bytes{};
  auto file = imaging::ByteSource::open(FilePath::from_text(path).value());
  if (!file) return 1;
  const imaging::ByteSource source =
      from_memory ? imaging::ByteSource::of(bytes) : std::move(*file);
  std::ofstream("/proc/self/clear_refs") << "5";  // the peak of reading the file forgotten
  const long before = status_kib("VmRSS:");
  const auto start = std::chrono::steady_clock::now();
  auto decoded = imaging::decode_fitted(imaging::ImageFormat::webp, source, 2048);
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  const double peak_mb = (status_kib("VmHWM:") - before) / 1024.0;
  std::printf("  decoded from %s: %s, peak %.1f MB, %.0f ms\n", from_memory ? "memory" : "the file",
              decoded ? "fitted" : decoded.error().c_str(), peak_mb, ms);
  const bool refused = !decoded && (decoded.error().find("512 MiB allowed") != std::string::npos ||
                                    decoded.error().find("more than its") != std::string::npos);
  return decoded || refused ? 0 : 1;
}

std::uint8_t noise(std::uint32_t x, std::uint32_t y) {
  std::uint32_t h = x * 0x9E3779B1u ^ y * 0x85EBCA77u;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  return std::uint8_t(h >> 24);
}

// A photo's colours with a photo's grain, so that it compresses about as much as one; its
// alpha smooth, as a mask's is.
imaging::RgbaImage grainy_photo(std::uint32_t side) {
  return testing::pattern_image(side, side, [](std::uint32_t x, std::uint32_t y) {
    const std::uint8_t grain = noise(x, y) >> 3;
    return testing::Pixel{std::uint8_t(x / 32 + grain), std::uint8_t(y / 32 + grain),
                          std::uint8_t(((x ^ y) >> 4) + grain), std::uint8_t((x + y) >> 6)};
  });
}

std::vector<std::pair<std::string, FileWriter>> webp_layouts() {
  const auto photo = [](std::uint32_t side, testing::WebpAlpha alpha) {
    return [=](const std::string& path) {
      testing::write_file(path, testing::lossy_webp(grainy_photo(side), alpha));
    };
  };
  // A 1024 x 1024 picture whose frame, or a lossy photo's alpha, names `layout`'s groups.
  const auto groups = [](testing::LosslessGroups layout) {
    layout.width = layout.height = 1024;
    return [=](const std::string& path) {
      testing::write_file(path, testing::lossless_webp_with_groups(layout));
    };
  };
  const auto alpha_groups = [](const testing::LosslessGroups& layout) {
    return [=](const std::string& path) {
      testing::write_file(path, testing::lossy_webp_with_alpha_groups(grainy_photo(1024), layout));
    };
  };
  return {
      {"lossy-8192.webp", photo(8192, testing::WebpAlpha::none)},
      {"lossy-alpha-8192.webp", photo(8192, testing::WebpAlpha::compressed)},
      {"lossy-raw-alpha-8192.webp", photo(8192, testing::WebpAlpha::raw)},
      {"lossless-noise-4096.webp",
       [](const std::string& path) {
         testing::write_file(
             path, testing::webp_file(
                       testing::pattern_image(4096, 4096, [](std::uint32_t x, std::uint32_t y) {
                         return testing::Pixel{noise(x, y), noise(y, x), noise(x + 1, y), 255};
                       })));
       }},
      {"lossy-1024.webp", photo(1024, testing::WebpAlpha::none)},
      {"icc-64mib-before-lossy-1024.webp",
       [](const std::string& path) {
         auto chunks = testing::extended_webp_chunks(
             testing::lossy_webp(grainy_photo(1024), testing::WebpAlpha::none));
         chunks.insert(chunks.begin() + 1, {"ICCP", {1}, 64 << 20});
         testing::write_webp_chunks(path, chunks);
       }},
      {"lossless-black-1024.webp",
       [](const std::string& path) {
         testing::write_file(path,
                             testing::webp_file(testing::solid_image(1024, 1024, {0, 0, 0, 255})));
       }},
      {"huffman-groups-65536-1024.webp", groups({.groups = 65536})},
      {"huffman-large-groups-20000-1024.webp", groups({.groups = 20000, .large = true})},
      {"huffman-groups-65536-two-named-1024.webp",
       groups({.groups = 65536, .only_ends_named = true})},
      {"huffman-large-groups-230-1024.webp", groups({.groups = 230, .large = true})},
      {"lossy-alpha-1024.webp", photo(1024, testing::WebpAlpha::compressed)},
      {"alpha-groups-65536-lossy-1024.webp", alpha_groups({.groups = 65536})},
      {"alpha-large-groups-230-lossy-1024.webp", alpha_groups({.groups = 230, .large = true})},
  };
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--measure") return measure(argv[2]);
  if (argc == 3 && std::string(argv[1]) == "--decode-webp")
    return measure_webp_decode(argv[2], false);
  if (argc == 3 && std::string(argv[1]) == "--decode-webp-in-memory")
    return measure_webp_decode(argv[2], true);
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("varaza-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  // With an argument, only the files whose name holds it ("webp", "tif", "app1" ...).
  const std::string only = argc == 2 ? argv[1] : "";
  const auto wanted = [&](const std::string& name) { return name.find(only) != std::string::npos; };
  const Photo photos[] = {
      {"bilevel-23170.png", [] { return testing::bilevel_png(23170, 23170); }},
      {"deep-6000x4000.tif", [] { return testing::tiff_file(photo_pattern(), {.bits = 16}); }},
      {"bilevel-400000000x1.png", [] { return testing::bilevel_png(400'000'000, 1); }},
      {"bilevel-268435457x1.tif", [] { return testing::bilevel_tiff(268'435'457, 1); }},
      {"grey-300000000x1.png", [] { return testing::grey_png_header(300'000'000, 1, 8); }},
      {"bilevel-4000000x8.png", [] { return testing::bilevel_png(4'000'000, 8); }},
      {"bilevel-1x4000000.png", [] { return testing::bilevel_png(1, 4'000'000); }},
      {"float-grey-16384x8160-strip.tif",
       [] {
         return zero_float_tiff({.width = 16384,
                                 .height = 8160,
                                 .colour = testing::TiffColour::grey,
                                 .rows_per_strip = 8160});
       }},
      {"float-grey-16384x8160-tile.tif",
       [] {
         return zero_float_tiff({.width = 16384,
                                 .height = 8160,
                                 .colour = testing::TiffColour::grey,
                                 .tile_size = 16384,
                                 .tile_length = 8160});
       }},
      {"float-rgba-1x1-in-8192x4096-tile.tif",
       [] {
         return zero_float_tiff(
             {.width = 1, .height = 1, .alpha = true, .tile_size = 8192, .tile_length = 4096});
       }},
      {"rgb-6000x4000-tiled.tif",
       [] { return testing::tiff_file(photo_pattern(), {.tile_size = 256}); }},
      {"grey-1x17292396-strip.tif", [] { return grey_strip_tiff(1, 17'292'396); }},
      {"grey-4158x4159-strip.tif", [] { return grey_strip_tiff(4158, 4159); }},
  };
  std::printf(
      "decoded RGBA sizes: %.1f MB (23,170-pixel PNG), %.1f MB (TIFF); the next five "
      "files' rows of one-bit or grey pixels would be 0.1 to 1.6 GB as RGBA\n",
      23170.0 * 23170 * 4 / 1e6, 6000.0 * 4000 * 4 / 1e6);
  std::fflush(stdout);
  int status = 0;
  std::vector<Photo> all(std::begin(photos), std::end(photos));
  for (Photo& photo : tiff_layout_photos()) all.push_back(std::move(photo));
  for (const auto& [name, make] : all) {
    if (!wanted(name)) continue;
    const std::string path = (folder / name).string();
    testing::write_file(path, make());
    if (!measured_in_child(argv[0], path)) status = 1;
  }
  std::vector<std::pair<std::string, FileWriter>> layouts(std::begin(kCostlyLayouts),
                                                          std::end(kCostlyLayouts));
  for (auto& layout : jpeg_layouts()) layouts.push_back(std::move(layout));
  for (auto& layout : tiff_piece_and_tag_layouts()) layouts.push_back(std::move(layout));
  for (const auto& [name, write] : layouts) {
    if (!wanted(name)) continue;
    const std::string path = (folder / name).string();
    write(path);
    if (!measured_in_child(argv[0], path)) status = 1;
    std::filesystem::remove(path);
  }
  for (const auto& [name, layout] : kTiffPieces) {
    if (!wanted(name)) continue;
    const std::string path = (folder / name).string();
    testing::write_grey_tiff_in_pieces(path, layout);
    if (!measured_in_child(argv[0], path)) status = 1;
    std::filesystem::remove(path);
  }
  for (const auto& [name, write] : webp_layouts()) {
    if (!wanted(name)) continue;
    const std::string path = (folder / name).string();
    write(path);
    std::printf("%s: %.1f MB\n", name.c_str(), std::filesystem::file_size(path) / 1e6);
    std::fflush(stdout);
    for (const char* mode : {"--decode-webp", "--decode-webp-in-memory"}) {
      if (!measured_in_child(argv[0], path, mode)) status = 1;
    }
    std::filesystem::remove(path);
  }
  std::filesystem::remove_all(folder);
  return status;
}
