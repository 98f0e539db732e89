#include <gtest/gtest.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <string>
#include <vector>

#include "imaging/decode.hpp"
#include "imaging/jpeg_error.hpp"
#include "imaging/jpeg_exif.hpp"
#include "imaging/jpeg_scans.hpp"
#include "imaging/jpeg_stream.hpp"
#include "support/costly_layouts.hpp"
#include "support/image_fixtures.hpp"
#include "support/temp_folder.hpp"

namespace varaza::imaging {
namespace {

using testing::Bytes;

constexpr const char* kScansRefused =
    "the JPEG file's scans decode its coefficients more often than any progressive photo needs";

using testing::JpegScan;

// The DC coefficients of every component in one scan.
JpegScan dc_scan(int components, int ah, int al) {
  std::vector<int> all(components);
  for (int c = 0; c < components; ++c) all[c] = c;
  return {all, 0, 0, ah, al};
}

// As a scan optimiser may choose: the DC coefficients and two bands of the others sent at a
// point transform of 3, then refined a bit at a time.
std::vector<JpegScan> three_bit_approximation(int components) {
  std::vector<JpegScan> script{dc_scan(components, 0, 1)};
  for (int c = 0; c < components; ++c) {
    script.push_back({{c}, 1, 8, 0, 3});
    script.push_back({{c}, 9, 63, 0, 3});
  }
  for (int bit = 3; bit > 0; --bit) {
    for (int c = 0; c < components; ++c) script.push_back({{c}, 1, 63, bit, bit - 1});
  }
  script.push_back(dc_scan(components, 1, 0));
  return script;
}

// Spectral selection alone, in eight bands of each component.
std::vector<JpegScan> eight_bands(int components) {
  std::vector<JpegScan> script{dc_scan(components, 0, 0)};
  const int bands[][2] = {{1, 1}, {2, 2}, {3, 5}, {6, 9}, {10, 14}, {15, 27}, {28, 44}, {45, 63}};
  for (int c = 0; c < components; ++c) {
    for (const auto& band : bands) script.push_back({{c}, band[0], band[1], 0, 0});
  }
  return script;
}

// Not progressive: each component whole in a scan of its own.
std::vector<JpegScan> a_component_a_scan(int components) {
  std::vector<JpegScan> script;
  for (int c = 0; c < components; ++c) script.push_back({{c}, 0, 63, 0, 0});
  return script;
}

TEST(JpegScans, EveryProgressionEncodersWriteIsDecoded) {
  struct Script {
    const char* name;
    std::vector<JpegScan> (*make)(int components);  // none: libjpeg's simple progression
  };
  const Script scripts[] = {
      {"libjpeg's simple progression", [](int) { return std::vector<JpegScan>{}; }},
      {"three-bit approximation", three_bit_approximation},
      {"eight bands", eight_bands},
      {"a component a scan", a_component_a_scan},
  };
  const std::pair<const char*, testing::JpegFixture> colours[] = {
      {"grey", {.grey = true}},
      {"YCbCr 4:2:0", {.subsampled = true}},
      {"YCbCr 4:4:4", {}},
      {"CMYK", {.cmyk = true}}};
  const RgbaImage image = testing::quadrant_image(96, 64);
  for (const auto& [colour_name, colour] : colours) {
    const int components = colour.grey ? 1 : colour.cmyk ? 4 : 3;
    for (const Script& script : scripts) {
      SCOPED_TRACE(std::string(colour_name) + ", " + script.name);
      auto options = colour;
      options.scans = script.make(components);
      options.progressive = options.scans.empty();
      auto decoded = decode_image(ImageFormat::jpeg, testing::jpeg_file(image, options));
      ASSERT_TRUE(decoded) << decoded.error();
      EXPECT_EQ(decoded->image.width, 96u);
      const testing::Pixel top_left = testing::pixel_at(decoded->image, 10, 10);
      const testing::Pixel expected =
          colour.grey ? testing::Pixel{76, 76, 76, 255} : testing::Pixel{255, 0, 0, 255};
      for (int i = 0; i < 3; ++i) EXPECT_NEAR(top_left[i], expected[i], 8) << i;
    }
  }
}

// How `file`'s scans fare when the decoder's monitor charges each as it begins: how many
// were admitted and decoded, why the next was refused, and whether libjpeg failed first.
struct ScansRead {
  int admitted = 0;
  std::string refusal;
  bool refused_by_libjpeg = false;
};

// `read` lives outside, so that what is counted before libjpeg's jump back stays.
void read_scans_into(const Bytes& file, ScansRead& read) {
  jpeg_decompress_struct info;
  JpegErrorTrap trap;
  info.err = install_error_trap(trap);
  jpeg_create_decompress(&info);
  if (setjmp(trap.jump)) {
    read.refused_by_libjpeg = true;
    jpeg_destroy_decompress(&info);
    return;
  }
  jpeg_mem_src(&info, file.data(), static_cast<unsigned long>(file.size()));
  jpeg_read_header(&info, TRUE);
  ScanWork work(frame_of(info));
  info.buffered_image = TRUE;  // scans read one at a time, each with its header first
  jpeg_start_decompress(&info);
  for (int status = JPEG_REACHED_SOS; status != JPEG_REACHED_EOI;
       status = jpeg_consume_input(&info)) {
    if (status != JPEG_REACHED_SOS) continue;
    if (auto admitted = work.admit(scan_of(info)); !admitted) {
      read.refusal = admitted.error();
      break;
    }
    ++read.admitted;
  }
  jpeg_destroy_decompress(&info);
}

ScansRead read_scans(const Bytes& file) {
  ScansRead read;
  read_scans_into(file, read);
  return read;
}

// The last scan of each file (a refinement, or a first scan of all 63 AC coefficients) is
// repeated until it has 500: flat grey, so each repeat is a few bytes (12 arithmetic-coded)
// but a pass over every block.
TEST(JpegScans, RepeatedScansAreRefusedBeforeTheyAreDecoded) {
  const std::vector<JpegScan> refined = {{{0}, 0, 0, 0, 0}, {{0}, 1, 63, 0, 1}, {{0}, 1, 63, 1, 0}};
  const std::vector<JpegScan> whole = {{{0}, 0, 0, 0, 0}, {{0}, 1, 63, 0, 0}};
  const std::vector<JpegScan> narrow = {
      {{0}, 0, 0, 0, 0}, {{0}, 2, 63, 0, 0}, {{0}, 1, 1, 0, 1}, {{0}, 1, 1, 1, 0}};
  struct Case {
    const char* name;
    testing::RepeatedJpegScans layout;
    bool inconsistent;  // refused as an inconsistent progression, at the first repeat
  };
  const Case cases[] = {
      {"refinement repeated", {.script = refined, .repeat_from = 2, .scans = 500}, true},
      {"refinement repeated, arithmetic-coded",
       {.script = refined, .repeat_from = 2, .scans = 500, .arithmetic = true},
       true},
      // Sent again once complete, a coefficient passes libjpeg's check of the progression.
      {"first scan and refinement in turn",
       {.script = refined, .repeat_from = 1, .scans = 500},
       false},
      {"one coefficient sent and refined in turn",
       {.script = narrow, .repeat_from = 2, .scans = 500},
       false},
      {"first scan at full precision repeated",
       {.script = whole, .repeat_from = 1, .scans = 500},
       false},
      {"first scan at full precision repeated, arithmetic-coded",
       {.script = whole, .repeat_from = 1, .scans = 500, .arithmetic = true},
       false},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    auto layout = test.layout;
    layout.width = 512, layout.height = 384;
    const Bytes file = testing::jpeg_with_repeated_scans(layout);
    if (layout.arithmetic) {
      EXPECT_LT(file.size(), 10'000u);
    }
    const ScansRead read = read_scans(file);
    EXPECT_FALSE(read.refused_by_libjpeg);
    const char* refusal = test.inconsistent ? "Inconsistent progression sequence" : kScansRefused;
    EXPECT_EQ(read.refusal.rfind(refusal, 0), 0u) << read.refusal;
    // As a TIFF's JPEG strip, which libtiff's libjpeg would decode: its markers' walk counts
    // the same scans and refuses the same one, before libtiff is handed any.
    const JpegStreamCheck walked = check_jpeg_stream(file);
    EXPECT_EQ(walked.scans, read.admitted);
    EXPECT_EQ(walked.refusal, read.refusal);
    auto from_tiff = decode_image(ImageFormat::tiff, testing::grey_tiff_of_jpeg(512, 384, file));
    EXPECT_EQ(from_tiff ? "decoded" : from_tiff.error(), read.refusal);
    // The whole valid progression is decoded; the repeats stop after a few dozen scans at
    // most, the fewer the more each one visits.
    EXPECT_GE(read.admitted, static_cast<int>(layout.script.size()));
    EXPECT_LE(read.admitted, 24);

    auto decoded = decode_image(ImageFormat::jpeg, file);
    const std::string error = decoded ? "decoded" : decoded.error();
    EXPECT_EQ(error.rfind(refusal, 0), 0u) << error;
  }
}

// Each scan is charged by the blocks it visits, so the same repeats are refused at the same
// scan whatever the image's size, and a few repeats of a small scan pass.
TEST(JpegScans, TheChargeFollowsTheBlocksNotTheScansCount) {
  for (const std::uint32_t side : {8u, 64u, 1024u}) {
    SCOPED_TRACE(side);
    EXPECT_EQ(read_scans(testing::jpeg_with_repeated_scan(side, side, 500)).admitted,
              read_scans(testing::jpeg_with_repeated_scan(64, 64, 500)).admitted);
    auto decoded = decode_image(ImageFormat::jpeg, testing::jpeg_with_repeated_scan(side, side, 4));
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_EQ(decoded->image.width, side);
  }
}

// Every block different, so that every scan carries bits.
RgbaImage colourful_image(std::uint32_t width, std::uint32_t height) {
  return testing::pattern_image(width, height, [](std::uint32_t x, std::uint32_t y) {
    return testing::Pixel{std::uint8_t(x * 7 ^ y * 3), std::uint8_t(x * y), std::uint8_t(x + y * 5),
                          255};
  });
}

// libjpeg's own decoding of `file` at full size, as RGBA.
RgbaImage libjpeg_decode(const Bytes& file) {
  jpeg_decompress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, file.data(), static_cast<unsigned long>(file.size()));
  jpeg_read_header(&info, TRUE);
  info.out_color_space = JCS_EXT_RGBA;
  jpeg_start_decompress(&info);
  RgbaImage image = RgbaImage::blank(info.output_width, info.output_height);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = image.row(info.output_scanline);
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return image;
}

// The DC coefficients, then the first component's AC in eight bands and the others' in one,
// all at a point transform of `bits`, then `bits` refinements of every component: as
// jpegtran -scans writes it.
std::vector<JpegScan> eight_bands_refined(int components, int bits) {
  std::vector<JpegScan> script{dc_scan(components, 0, bits)};
  const int bands[][2] = {{1, 1}, {2, 2}, {3, 5}, {6, 9}, {10, 14}, {15, 27}, {28, 44}, {45, 63}};
  for (const auto& band : bands) script.push_back({{0}, band[0], band[1], 0, bits});
  for (int c = 1; c < components; ++c) script.push_back({{c}, 1, 63, 0, bits});
  for (int bit = bits; bit > 0; --bit) {
    script.push_back(dc_scan(components, bit, bit - 1));
    for (int c = 0; c < components; ++c) script.push_back({{c}, 1, 63, bit, bit - 1});
  }
  return script;
}

// Each component has a budget of its own, with room for the costliest progressions encoders
// write, Huffman- or arithmetic-coded: decoded as libjpeg decodes them.
TEST(JpegScans, CostlyProgressionsDecodeAsLibjpegDecodesThem) {
  const auto point_transform = [](int bits) {
    std::vector<JpegScan> script = {{{0}, 0, 0, 0, 0}, {{0}, 1, 63, 0, bits}};
    for (int bit = bits; bit > 0; --bit) script.push_back({{0}, 1, 63, bit, bit - 1});
    return script;
  };
  struct Case {
    const char* name;
    testing::JpegFixture options;
  };
  const Case cases[] = {
      {"4:2:0, eight bands of the luma at a point transform of 3",
       {.subsampled = true, .scans = eight_bands_refined(3, 3)}},
      {"the same, arithmetic-coded",
       {.subsampled = true, .scans = eight_bands_refined(3, 3), .arithmetic = true}},
      {"grey, eight bands at a point transform of 3",
       {.grey = true, .scans = eight_bands_refined(1, 3)}},
      {"grey, a point transform of 5", {.grey = true, .scans = point_transform(5)}},
      {"grey, a point transform of 4, arithmetic-coded",
       {.grey = true, .scans = point_transform(4), .arithmetic = true}},
  };
  const RgbaImage image = colourful_image(99, 70);
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const Bytes file = testing::jpeg_file(image, test.options);
    auto decoded = decode_image(ImageFormat::jpeg, file);
    ASSERT_TRUE(decoded) << decoded.error();
    const RgbaImage expected = libjpeg_decode(file);
    ASSERT_EQ(decoded->image.width, expected.width);
    EXPECT_TRUE(std::equal(expected.row(0),
                           expected.row(0) + expected.row_bytes() * expected.height,
                           decoded->image.row(0)));
  }
}

// A TIFF's JPEG strip reaches libtiff's libjpeg, which has none of the reader's hooks: its
// markers are walked first (the repeated scans above are refused that way), counting the
// scans libjpeg reads, through restart markers and stuffed bytes; a plain progression is
// decoded.
TEST(JpegScans, TheWalkOfAJpegStripCountsTheScansLibjpegReads) {
  testing::RepeatedJpegScans plain{
      .width = 512,
      .height = 384,
      .script = {{{0}, 0, 0, 0, 0}, {{0}, 1, 63, 0, 1}, {{0}, 1, 63, 1, 0}},
      .scans = 3};
  auto decoded =
      decode_image(ImageFormat::tiff,
                   testing::grey_tiff_of_jpeg(512, 384, testing::jpeg_with_repeated_scans(plain)));
  ASSERT_TRUE(decoded) << decoded.error();
  EXPECT_EQ(decoded->image.width, 512u);
  const RgbaImage image = colourful_image(200, 120);
  const std::pair<testing::JpegFixture, int> files[] = {
      {{.subsampled = true, .progressive = true, .restart_interval = 3}, 10},
      {{.subsampled = true, .scans = eight_bands_refined(3, 3), .restart_interval = 1}, 23},
      {{.grey = true, .arithmetic = true, .restart_interval = 5}, 1},
      {{.scans = a_component_a_scan(3)}, 3},
  };
  for (const auto& [options, scans] : files) {
    const JpegStreamCheck walked = check_jpeg_stream(testing::jpeg_file(image, options));
    EXPECT_EQ(walked.scans, scans);
    EXPECT_EQ(walked.refusal, "");
  }
}

// The coefficients libjpeg holds for a progressive strip count as a JPEG file's do: past the
// budget, the strip is refused before libjpeg allocates them.
TEST(JpegScans, AProgressiveJpegStripPastTheBudgetIsRefused) {
  Bytes jpeg =
      testing::jpeg_file(testing::quadrant_image(64, 48), {.grey = true, .progressive = true});
  // Its frame header declares 23,168 pixels a side: a byte a pixel within the decoded-size
  // limit, but twice it in coefficients.
  for (std::size_t at = 0; at + 8 < jpeg.size(); ++at) {
    if (jpeg[at] != 0xFF || jpeg[at + 1] != 0xC2) continue;
    for (const std::size_t side : {at + 5, at + 7})
      jpeg[side] = 23168 >> 8, jpeg[side + 1] = 23168 & 0xFF;
    break;
  }
  const std::string too_large =
      "the image is too large: 23168 x 23168 pixels need more than the 512 MiB allowed for one "
      "decoded image";
  for (const auto& [format, file] :
       {std::pair{ImageFormat::jpeg, jpeg},
        std::pair{ImageFormat::tiff, testing::grey_tiff_of_jpeg(23168, 23168, jpeg)}}) {
    auto decoded = decode_image(format, file);
    ASSERT_FALSE(decoded);
    EXPECT_EQ(decoded.error(), too_large);
  }
}

// What the decoder's APP1 processor leaves of a file's markers.
struct MarkersRead {
  bool listed = false;  // anything in libjpeg's marker list
  Bytes exif;
};

MarkersRead read_markers(const Bytes& file) {
  jpeg_decompress_struct info;
  JpegErrorTrap trap;
  info.err = install_error_trap(trap);
  jpeg_create_decompress(&info);
  auto exif = std::make_unique<JpegExif>();
  MarkersRead read;
  if (!setjmp(trap.jump)) {
    jpeg_mem_src(&info, file.data(), static_cast<unsigned long>(file.size()));
    keep_first_exif(info, *exif);
    jpeg_read_header(&info, TRUE);
    read.listed = info.marker_list != nullptr;
    read.exif.assign(exif->block().begin(), exif->block().end());
  }
  jpeg_destroy_decompress(&info);
  return read;
}

TEST(JpegMarkers, OnlyTheFirstExifBlockIsHeldAndNothingIsListed) {
  const std::string xmp_text = "http://ns.adobe.com/xap/1.0/\0<x:xmpmeta/>";
  const Bytes xmp(xmp_text.begin(), xmp_text.end());
  const Bytes turned = testing::exif_with_orientation(6, true, true);
  const Bytes upside_down = testing::exif_with_orientation(3, false, true);
  Bytes long_exif = testing::exif_with_orientation(8, true, true);
  long_exif.resize(65533);  // the most an APP1 marker holds
  struct Case {
    const char* name;
    std::vector<Bytes> blocks;
    Bytes kept;
    Orientation orientation;
  };
  std::vector<Bytes> flood(100'000);
  flood.push_back(turned);
  const Case cases[] = {
      {"none", {}, {}, Orientation::upright},
      {"after an XMP block", {xmp, turned, upside_down}, turned, Orientation::rotate_90},
      {"before another", {upside_down, xmp, turned}, upside_down, Orientation::rotate_180},
      {"after 100,000 empty APP1 markers", flood, turned, Orientation::rotate_90},
      {"as long as a marker holds", {long_exif, turned}, long_exif, Orientation::rotate_270},
      {"too short for its header", {Bytes{'E', 'x', 'i'}, turned}, turned, Orientation::rotate_90},
  };
  testing::TempFolder folder;
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const Bytes file = testing::jpeg_after_app1_markers(test.blocks);
    const MarkersRead read = read_markers(file);
    EXPECT_FALSE(read.listed);
    EXPECT_EQ(read.exif, test.kept);
    // From memory, and from a file read in pieces that the markers straddle.
    const std::string path = folder / "photo.jpg";
    testing::write_file(path, file);
    auto opened = ByteSource::open(FilePath::from_text(path).value());
    ASSERT_TRUE(opened) << opened.error();
    for (const ByteSource& source : {ByteSource::of(file), *std::move(opened)}) {
      auto decoded = decode_image(ImageFormat::jpeg, source);
      ASSERT_TRUE(decoded) << decoded.error();
      EXPECT_EQ(decoded->orientation, test.orientation);
      EXPECT_EQ(decoded->image.width, 64u);
    }
  }
}

// A marker that runs past the file's end fails as a truncated file does.
TEST(JpegMarkers, AnApp1CutShortIsRefused) {
  for (const std::size_t kept : {std::size_t{0}, std::size_t{3}, std::size_t{20}}) {
    SCOPED_TRACE(kept);
    Bytes file = testing::jpeg_after_app1_markers({testing::exif_with_orientation(6, true, true)});
    file.resize(2 + 4 + kept);
    EXPECT_FALSE(decode_image(ImageFormat::jpeg, file));
  }
}

}  // namespace
}  // namespace varaza::imaging
