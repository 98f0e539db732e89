/*
 * Tests process_and_encode, which turns one photo file into a watermarked JPEG photo and a JPEG
 * thumbnail. Each test writes fixture files into the fixture's temporary folder and runs them
 * through `process`. It then decodes the returned JPEGs to check their size, orientation and
 * colours, or checks the error code, path and detail of a failure. Some tests run inside a memory
 * cap to show that oversized or cut-short inputs are refused from their headers, or are decoded in
 * bands rather than whole. One test rebuilds the output from the separate whole-photo steps and
 * requires byte-identical files.
 */
#include "publish/process_and_encode.hpp"

#include <gtest/gtest.h>

#include <iostream>
#include <tuple>
#include <vector>

#include "imaging/decode.hpp"
#include "imaging/encode_jpeg.hpp"
#include "imaging/fit_image.hpp"
#include "watermark/apply_watermark.hpp"

#include "support/image_fixtures.hpp"
#include "support/memory_cap.hpp"
#include "support/temp_folder.hpp"

namespace varaza::publish {
namespace {

using imaging::encode_jpeg;
using imaging::RgbaImage;
using testing::Bytes;
using testing::Pixel;
using watermark::FaceFinder;
using watermark::WatermarkContent;
using watermark::WatermarkLogo;
using watermark::WatermarkPosition;
using watermark::WatermarkPreset;
using watermark::WatermarkText;

// Builds a text-watermark preset whose fields run content, position, opacity, scale, margin and
// maxDimension, the same order as the JSON preset. A maxDimension of 0 leaves the photo at its own
// size, as the 1000x800 size case shows.
WatermarkPreset preset(std::uint32_t max_dimension, std::string text = "Studio") {
  return {WatermarkContent{WatermarkText{std::move(text)}},
          {WatermarkPosition::bottomRight},
          0.5f,
          0.2f,
          0.02f,
          max_dimension};
}

// A failed decode is recorded as a non-fatal failure and yields an empty image, so the caller's
// size checks fail instead of reading an empty result.
RgbaImage decoded_jpeg(const Bytes& bytes) {
  auto decoded = imaging::decode_image(imaging::ImageFormat::jpeg, bytes);
  EXPECT_TRUE(decoded) << (decoded ? "" : decoded.error());
  return decoded ? std::move(decoded->image) : RgbaImage{};
}

// Compares only the three colour channels, ignoring alpha; the default tolerance of 24 absorbs
// JPEG loss.
bool near(Pixel a, Pixel b, int tolerance = 24) {
  for (int c = 0; c < 3; ++c) {
    if (std::abs(int(a[c]) - int(b[c])) > tolerance) return false;
  }
  return true;
}

// `jpeg` with the size its frame header declares changed, its image data left as it was.
Bytes with_declared_size(Bytes jpeg, std::uint16_t width, std::uint16_t height) {
  // Walks the marker segments from just after the two-byte start marker; each step skips the
  // marker and its big-endian length field, which counts itself but not the marker. The bound
  // keeps bytes up to at+9 readable.
  for (std::size_t at = 2; at + 9 < jpeg.size(); at += 2 + (jpeg[at + 2] << 8 | jpeg[at + 3])) {
    // Markers 0xC0 to 0xC2 are the JPEG frame headers (baseline, extended and progressive); the
    // height sits at offset 5 and the width at offset 7, each big-endian.
    if (jpeg[at + 1] >= 0xC0 && jpeg[at + 1] <= 0xC2) {
      const std::uint8_t size[] = {std::uint8_t(height >> 8), std::uint8_t(height),
                                   std::uint8_t(width >> 8), std::uint8_t(width)};
      std::copy(std::begin(size), std::end(size), jpeg.begin() + at + 5);
      break;
    }
  }
  return jpeg;
}

class ProcessAndEncodeTest : public ::testing::Test {
 protected:
  // Writes `bytes` under `name` in the temporary folder and returns the full path for `process`.
  std::string file(const std::string& name, const Bytes& bytes) {
    const std::string path = folder_ / name;
    testing::write_file(path, bytes);
    return path;
  }
  // Runs the real pipeline with an empty face finder, so only the automatic position would need
  // faces.
  Result<EncodedPhoto> process(const std::string& path, const WatermarkPreset& p) {
    return process_and_encode(FilePath::from_text(path).value(), p, {});
  }
  testing::TempFolder folder_;
};

// One row of the table: the stored size, the EXIF orientation (0 for none), the preset's
// maxDimension, and the expected photo and thumbnail sizes.
struct SizeCase {
  std::uint32_t width, height;
  std::uint16_t orientation;
  std::uint32_t max;
  std::uint32_t photo_w, photo_h, thumb_w, thumb_h;
};

TEST_F(ProcessAndEncodeTest, FitsTheUprightPhotoAndMakesAThumbnailOfIt) {
  // Example: 6000x4000 with max 1200 scales by 1200/6000 to 1200x800, and the thumbnail scales to
  // a long side of 480, giving 480x320. With orientation 6 the upright 4000x6000 gives 800x1200
  // and 320x480. A 300x200 photo is already smaller than 480, so its thumbnail stays 300x200.
  const SizeCase cases[] = {
      {6000, 4000, 0, 1200, 1200, 800, 480, 320},
      {6000, 4000, 6, 1200, 800, 1200, 320, 480},
      {1000, 800, 0, 0, 1000, 800, 480, 384},
      {1000, 800, 0, 1200, 1000, 800, 480, 384},  // never enlarged
      {300, 200, 0, 1200, 300, 200, 300, 200},
      {300, 200, 8, 0, 200, 300, 200, 300},
  };
  for (const SizeCase& c : cases) {
    const std::string path =
        file("photo.jpg",
             testing::jpeg_file(testing::quadrant_image(c.width, c.height),
                                {.quality = 80, .subsampled = true, .orientation = c.orientation}));
    auto encoded = process(path, preset(c.max));
    ASSERT_TRUE(encoded) << encoded.error().to_json_text();
    const RgbaImage photo = decoded_jpeg(encoded->photo);
    const RgbaImage thumbnail = decoded_jpeg(encoded->thumbnail);
    EXPECT_EQ(photo.width, c.photo_w)
        << c.width << "x" << c.height << " orientation " << c.orientation;
    EXPECT_EQ(photo.height, c.photo_h);
    EXPECT_EQ(thumbnail.width, c.thumb_w);
    EXPECT_EQ(thumbnail.height, c.thumb_h);
  }
}

TEST_F(ProcessAndEncodeTest, TurnsEveryFormatUprightBeforeFitting) {
  // Stored red top-left; orientation 6 turns it clockwise, putting red top-right.
  const RgbaImage stored = testing::quadrant_image(120, 80);
  // The same stored pixels in all four formats, so any format that skips its orientation tag fails
  // on the same pixel checks.
  const std::pair<std::string, Bytes> files[] = {
      {"a.jpg", testing::jpeg_file(stored, {.orientation = 6})},
      {"a.png", testing::png_file(stored, {.orientation = 6})},
      {"a.webp", testing::webp_file(stored, 6)},
      {"a.tif", testing::tiff_file(stored, {.orientation = 6})},
  };
  // Upright the 120x80 image becomes 80x120, and fitting to 60 gives 40x60; each probe sits 5
  // pixels inside one quadrant.
  for (const auto& [name, bytes] : files) {
    auto encoded = process(file(name, bytes), preset(60, ""));
    ASSERT_TRUE(encoded) << name << " " << encoded.error().to_json_text();
    const RgbaImage photo = decoded_jpeg(encoded->photo);
    ASSERT_EQ(photo.width, 40u) << name;
    ASSERT_EQ(photo.height, 60u);
    EXPECT_TRUE(near(testing::pixel_at(photo, 30, 5), {255, 0, 0, 255})) << name;   // red
    EXPECT_TRUE(near(testing::pixel_at(photo, 30, 55), {0, 255, 0, 255})) << name;  // green
    EXPECT_TRUE(near(testing::pixel_at(photo, 5, 5), {0, 0, 255, 255})) << name;    // blue
    EXPECT_TRUE(near(testing::pixel_at(photo, 5, 55), {255, 255, 255, 255})) << name;
  }
}

TEST_F(ProcessAndEncodeTest, DropsPngAlphaWithoutBlending) {
  // Alpha 0 everywhere: if transparency were blended against a background, the blue would be lost;
  // the tight tolerance of 3 requires the stored colour to come through as it is.
  const RgbaImage clear_blue = testing::solid_image(64, 64, {0, 0, 255, 0});
  auto encoded = process(file("clear.png", testing::png_file(clear_blue)), preset(0, ""));
  ASSERT_TRUE(encoded);
  EXPECT_TRUE(near(testing::pixel_at(decoded_jpeg(encoded->photo), 32, 32), {0, 0, 255, 255}, 3));
}

TEST_F(ProcessAndEncodeTest, ProcessesSixteenBitTiffLikeAnyOtherPhoto) {
  const RgbaImage stored = testing::quadrant_image(200, 100);
  // 200x100 fitted to 100 gives 100x50; the red probe shows the 16-bit samples were scaled to 8
  // bits rather than cut.
  auto encoded = process(file("deep.tiff", testing::tiff_file(stored, {.bits = 16})), preset(100));
  ASSERT_TRUE(encoded) << encoded.error().to_json_text();
  const RgbaImage photo = decoded_jpeg(encoded->photo);
  EXPECT_EQ(photo.width, 100u);
  EXPECT_EQ(photo.height, 50u);
  EXPECT_TRUE(near(testing::pixel_at(photo, 10, 10), {255, 0, 0, 255}));
}

TEST_F(ProcessAndEncodeTest, DrawsTheWatermarkOnThePhotoAndItsThumbnail) {
  const std::string path =
      file("dark.jpg", testing::jpeg_file(testing::solid_image(1200, 800, {0, 0, 0, 255})));
  // Full opacity on a black photo makes any drawn watermark the only bright pixels.
  WatermarkPreset opaque = preset(960);
  opaque.opacity = 1;
  auto encoded = process(path, opaque);
  ASSERT_TRUE(encoded);
  // Scans only the first byte of every 4-byte RGBA pixel, the red channel, for its largest value.
  const auto brightest = [](const RgbaImage& image) {
    std::uint8_t most = 0;
    for (std::size_t i = 0; i < image.pixels.size(); i += 4) most = std::max(most, image.pixels[i]);
    return most;
  };
  EXPECT_GT(brightest(decoded_jpeg(encoded->photo)), 200);
  // The lower bar allows for the thumbnail being scaled down from the watermarked photo, which
  // softens the text.
  EXPECT_GT(brightest(decoded_jpeg(encoded->thumbnail)), 150);
}

TEST_F(ProcessAndEncodeTest, OpensNamesThatAreNotValidUtf8ThroughTheirOwnBytes) {
  // 0xE9 alone is not valid UTF-8, so opening works only if the path's own bytes are used.
  const std::string path = file("caf\xE9.jpg", testing::jpeg_file(testing::quadrant_image(40, 30)));
  EXPECT_TRUE(process(path, preset(0)));
  // JPEG bytes under a .png name: the format is chosen by extension, so this decode fails and
  // yields an error carrying the path.
  file("caf\xE9.png", testing::jpeg_file(testing::quadrant_image(40, 30)));
  auto failed = process(folder_ / "caf\xE9.png", preset(0));
  ASSERT_FALSE(failed);
  // In the error the invalid byte becomes U+FFFD, which is EF BF BD in UTF-8.
  EXPECT_EQ(failed.error().path(), folder_ / "caf\xEF\xBF\xBD.png");  // the path as text
}

TEST_F(ProcessAndEncodeTest, ReportsDecodingFailuresWithThePathAndTheLibrarysText) {
  const Bytes png = testing::png_file(testing::quadrant_image(32, 32));
  Bytes cut = testing::jpeg_file(
      testing::pattern_image(64, 64, [](std::uint32_t x, std::uint32_t y) -> Pixel {
        return {std::uint8_t(x * 4), std::uint8_t(y * 4), std::uint8_t(x * y), 255};
      }));
  // Keeping two thirds of a varied image leaves a valid header but too little scan data.
  cut.resize(cut.size() * 2 / 3);
  struct Case {
    std::string name;
    Bytes bytes;
    std::string detail;
  };
  // The first two details come from the decoding library; the last two come from choosing the
  // format by extension, which happens before any bytes are decoded.
  const Case cases[] = {
      {"png-inside.jpg", png, "Not a JPEG file: starts with 0x89 0x50"},
      {"cut.jpg", cut, "Premature end of JPEG file"},
      {"photo.gif", png, "the file extension \".gif\" names no supported image format"},
      {"photo", png, "the file has no extension naming an image format"},
  };
  for (const Case& c : cases) {
    const std::string path = file(c.name, c.bytes);
    auto encoded = process(path, preset(0));
    ASSERT_FALSE(encoded) << c.name;
    EXPECT_EQ(encoded.error().to_json_text(),
              AppError::with_path(ErrorCode::imageDecodeFailed, path, c.detail).to_json_text());
  }
  // The same while the rows stream through the fit.
  const std::string streamed = file("cut-fitted.jpg", cut);
  EXPECT_EQ(
      process(streamed, preset(16)).error().to_json_text(),
      AppError::with_path(ErrorCode::imageDecodeFailed, streamed, "Premature end of JPEG file")
          .to_json_text());

  // A path that does not exist is reported as a decode failure too, with the operating system's
  // message.
  auto missing = process(folder_ / "gone.jpg", preset(0));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().to_json_text(),
            AppError::with_path(ErrorCode::imageDecodeFailed, folder_ / "gone.jpg",
                                "No such file or directory (os error 2)")
                .to_json_text());
}

// 1 << 20 bytes; the memory caps below are written in these units.
constexpr std::uint64_t kMiB = 1 << 20;

// A huge file is refused from its first bytes, without being read into memory.
TEST_F(ProcessAndEncodeTest, AHugeFileRefusedByItsHeaderCostsNoMemory) {
  const std::pair<const char*, const char*> cases[] = {
      {"scan.tif", "Not a TIFF"},
      {"scan.jpg", "Not a JPEG file: starts with 0x00 0x00"},
      {"scan.png", "Not a PNG file"},
      {"scan.webp", "invalid WebP data"},
  };
  for (const auto& [name, detail] : cases) {
    // A 3 GiB sparse file takes no disk, and its content stays zero, which is why the JPEG detail
    // names two zero bytes.
    const std::string path = folder_.sparse(name, 3ull << 30);
    // Each process must fail with the format's own header message while staying under 512 MiB, far
    // less than the file's size.
    testing::expect_within_memory(512 * kMiB, [&, detail = std::string(detail)] {
      auto encoded = process(path, preset(2048));
      return !encoded && encoded.error().code() == ErrorCode::imageDecodeFailed &&
             encoded.error().to_json_text().find(detail) != std::string::npos;
    });
  }
}

// The decoded-size limit counts the file's own samples (one byte per pixel here), and the
// memory used follows it: the full-size image is never made RGBA.
TEST_F(ProcessAndEncodeTest, MemoryFollowsTheDecodedSizeLimitForOneBitImages) {
  // A header of 20,000 x 20,000 pixels (400 MB at a byte a pixel: within the limit) with
  // the image data cut short.
  Bytes header = testing::bilevel_png(20000, 20000);
  // Keeps the header that declares 20000x20000 and drops most of the data. Under a 256 MiB cap,
  // the process may not allocate the full 400 MB image before finding the data cut short.
  header.resize(103);
  const std::string cut = file("cut.png", header);
  testing::expect_within_memory(256 * kMiB, [&] {
    auto encoded = process(cut, preset(2048));
    return !encoded && encoded.error().code() == ErrorCode::imageDecodeFailed;
  });

  // 64 megapixels: 256 MB as RGBA, 64 MB as the limit counts them.
  const std::pair<std::string, Bytes> images[] = {
      {"stripes.png", testing::bilevel_png(8000, 8000)},
      {"stripes.tif", testing::bilevel_tiff(8000, 8000)},
  };
  for (const auto& [name, bytes] : images) {
    const std::string path = file(name, bytes);
    // 8000x8000 is 64 million pixels: as RGBA it would need 256 MB, more than the 192 MiB cap, so
    // the image must be reduced to 2048x2048 without first being expanded to full-size RGBA.
    testing::expect_within_memory(192 * kMiB, [&] {
      auto encoded = process(path, preset(2048));
      if (!encoded) return false;
      const RgbaImage photo = decoded_jpeg(encoded->photo);
      return photo.width == 2048 && photo.height == 2048;
    });
  }
}

// Images whose samples pass the decoded-size limit but whose shapes would make their RGBA
// rows outgrow it: each is refused from its header, or fitted within the limit. (A tall
// picture's fit is shrunk by whole blocks first, so its resampler needs what its pixels do.)
TEST_F(ProcessAndEncodeTest, ExtremeShapesAreRefusedOrFittedWithinTheLimit) {
  // The shared detail that every refusal for size must contain.
  const std::string too_large = "pixels need more than the 512 MiB allowed for one decoded image";
  // True only for a failure with the given code whose JSON contains the size detail.
  const auto refused_as = [&](const Result<EncodedPhoto>& encoded, ErrorCode code) {
    return !encoded && encoded.error().code() == code &&
           encoded.error().to_json_text().find(too_large) != std::string::npos;
  };
  // Refused from the header: all of them in one capped process, which only their headers
  // are read into.
  const std::pair<std::string, Bytes> refused[] = {
      {"wide.png", testing::bilevel_png(400'000'000, 1)},
      {"wide-grey.png", testing::grey_png_header(300'000'000, 1, 8)},
      {"wide.tif", testing::bilevel_tiff(268'435'457, 1)},
      // 300 million samples, but a progressive image is held as 600 MB of coefficients.
      {"progressive.jpg", with_declared_size(testing::jpeg_file(testing::quadrant_image(64, 64),
                                                                {.progressive = true}),
                                             10000, 10000)},
  };
  // Writes all the files first so that the capped block below only reads them.
  std::vector<std::string> paths;
  for (const auto& [name, bytes] : refused) paths.push_back(file(name, bytes));
  // A logo of such a shape is refused as unreadable, with the same reason.
  WatermarkPreset with_logo = preset(1600);
  // Uses the 400-million-pixel PNG as the logo, so the logo is refused for its size as well.
  with_logo.content = WatermarkContent{WatermarkLogo{paths[0]}};
  const std::string photo = file("a.jpg", testing::jpeg_file(testing::quadrant_image(40, 30)));
  // All refusals run in one 128 MiB process, so none of them can have read more than its header.
  testing::expect_within_memory(128 * kMiB, [&] {
    bool as_expected = refused_as(process(photo, with_logo), ErrorCode::logoUnreadable);
    for (const std::string& path : paths) {
      if (refused_as(process(path, preset(1600)), ErrorCode::imageDecodeFailed)) continue;
      std::cerr << path << " is not refused for its size\n";
      as_expected = false;
    }
    return as_expected;
  });

  // Within the limit: fitted, each in a process capped at the limit.
  const std::tuple<std::string, Bytes, imaging::Size> fitted[] = {
      {"wide-band.png", testing::bilevel_png(4'000'000, 8), {1600, 1}},
      {"tall-strip.png", testing::bilevel_png(1, 4'000'000), {1, 1600}},
  };
  for (const auto& [name, bytes, size] : fitted) {
    const std::string path = file(name, bytes);
    // The cap equals the decoded-size limit itself, so the fit must stay within what the limit
    // allows.
    testing::expect_within_memory(imaging::kDecodedSizeLimit, [&, size = size] {
      auto encoded = process(path, preset(1600));
      return encoded && imaging::size_of(decoded_jpeg(encoded->photo)) == size;
    });
  }
}

TEST_F(ProcessAndEncodeTest, AnUnreadableLogoFailsAsLogoUnreadable) {
  // No logo.png is written, so the logo path does not exist.
  const std::string photo = file("a.jpg", testing::jpeg_file(testing::quadrant_image(40, 30)));
  WatermarkPreset with_logo = preset(0);
  with_logo.content = WatermarkContent{WatermarkLogo{folder_ / "logo.png"}};
  auto encoded = process(photo, with_logo);
  ASSERT_FALSE(encoded);
  EXPECT_EQ(encoded.error().code(), ErrorCode::logoUnreadable);
  EXPECT_EQ(encoded.error().path(), folder_ / "logo.png");
}

// Upright photos are watermarked and encoded band by band while they decode; the files must
// be those of the whole-photo steps one after another, wherever the watermark falls across
// the bands and whether or not the photo is fitted or larger than a thumbnail.
TEST_F(ProcessAndEncodeTest, BandByBandGivesTheFilesOfTheWholePhotoSteps) {
  // A 90x60 logo, used by the cases that need one.
  testing::write_file(folder_ / "logo.png", testing::png_file(testing::quadrant_image(90, 60)));
  // Returns a copy of `p` with the position set and, if asked, the text replaced by the logo.
  const auto with = [&](WatermarkPreset p, WatermarkPosition::Value position, bool logo) {
    p.position = {position};
    if (logo) p.content = WatermarkContent{WatermarkLogo{folder_ / "logo.png"}};
    return p;
  };
  struct Case {
    std::string name;
    std::uint32_t width, height;
    WatermarkPreset preset;
  };
  // The sizes and positions put the watermark in different bands, and cover fitted, unfitted and
  // sub-thumbnail photos.
  const Case cases[] = {
      {"tall, fitted, text at the bottom", 700, 1900,
       with(preset(900), WatermarkPosition::bottomRight, false)},
      {"text across the middle bands", 1500, 1300,
       with(preset(1000), WatermarkPosition::center, false)},
      {"logo at the top", 1200, 900, with(preset(800), WatermarkPosition::topLeft, true)},
      {"not fitted", 800, 600, with(preset(0), WatermarkPosition::bottomLeft, false)},
      {"smaller than a thumbnail", 300, 200, with(preset(0), WatermarkPosition::topRight, true)},
  };
  for (const Case& c : cases) {
    // Every pixel is a different mix of its coordinates, so a band placed or blended wrongly
    // changes the encoded bytes.
    const RgbaImage image =
        testing::pattern_image(c.width, c.height, [](std::uint32_t x, std::uint32_t y) -> Pixel {
          return {std::uint8_t(x * 7 + y), std::uint8_t(y * 3), std::uint8_t((x ^ y) * 5), 255};
        });
    const Bytes bytes = testing::jpeg_file(image, {.quality = 90, .subsampled = true});
    auto encoded = process(file("photo.jpg", bytes), c.preset);
    ASSERT_TRUE(encoded) << c.name << ": " << encoded.error().to_json_text();

    // The reference output: fit the whole image, draw the watermark, encode the photo, then fit
    // and encode the thumbnail from the watermarked photo.
    auto fitted = imaging::decode_fitted(imaging::ImageFormat::jpeg, bytes, c.preset.maxDimension);
    ASSERT_TRUE(fitted) << c.name;
    auto watermarked = watermark::apply_watermark(std::move(fitted->image), c.preset, {});
    ASSERT_TRUE(watermarked) << c.name;
    const auto photo = encode_jpeg(*watermarked, "");
    const auto thumbnail = encode_jpeg(imaging::fit_image(*watermarked, kThumbnailSize), "");
    // Byte-for-byte equality, not a pixel tolerance: the streamed path must produce exactly these
    // files.
    EXPECT_TRUE(encoded->photo == *photo) << c.name;
    EXPECT_TRUE(encoded->thumbnail == *thumbnail) << c.name;
  }
}

// A photo that cannot be decoded is reported before a watermark that cannot be drawn.
TEST_F(ProcessAndEncodeTest, ABrokenPhotoIsToldBeforeAnUnreadableLogo) {
  Bytes cut = testing::jpeg_file(testing::quadrant_image(640, 480));
  // Half the file keeps a valid header but loses its scan data.
  cut.resize(cut.size() / 2);
  const std::string photo = file("cut.jpg", cut);
  // Both unfitted (0) and fitted (100), since fitting changes how the rows are read.
  for (const std::uint32_t max : {0u, 100u}) {
    WatermarkPreset with_logo = preset(max);
    // missing.png is never written, so the logo would also fail if it were loaded first.
    with_logo.content = WatermarkContent{WatermarkLogo{folder_ / "missing.png"}};
    auto encoded = process(photo, with_logo);
    ASSERT_FALSE(encoded);
    EXPECT_EQ(encoded.error().code(), ErrorCode::imageDecodeFailed) << max;
  }
}

TEST_F(ProcessAndEncodeTest, AsksForFacesOnTheFittedPhotoOnlyForAuto) {
  const FilePath path =
      FilePath::from_text(file("a.jpg", testing::jpeg_file(testing::quadrant_image(400, 200))))
          .value();
  std::vector<std::pair<std::uint32_t, std::uint32_t>> asked;
  // Records the size of every image it is asked about and finds no faces.
  const FaceFinder finder = [&](const RgbaImage& photo) {
    asked.emplace_back(photo.width, photo.height);
    return std::vector<face::FaceBox>{};
  };
  WatermarkPreset automatic = preset(100);
  automatic.position = {WatermarkPosition::automatic};
  // The automatic run asks once; the bottom-right run must not ask at all, which the count of one
  // shows.
  ASSERT_TRUE(process_and_encode(path, automatic, finder));
  ASSERT_TRUE(process_and_encode(path, preset(100), finder));
  ASSERT_EQ(asked.size(), 1u);
  // 400x200 fitted to 100 is 100x50, so faces are looked for on the fitted photo, not on the
  // stored one.
  EXPECT_EQ(asked[0], std::make_pair(100u, 50u));
}

}  // namespace
}  // namespace varaza::publish
