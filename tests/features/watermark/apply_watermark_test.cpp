#include "watermark/apply_watermark.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <set>

#include "imaging/decode.hpp"
#include "imaging/read_file.hpp"
#include "imaging/resample.hpp"

#include "support/image_fixtures.hpp"
#include "support/temp_folder.hpp"

namespace varaza::watermark {
namespace {

using imaging::RgbaImage;
using testing::Pixel;

constexpr Pixel kBackground{0, 0, 128, 255};
constexpr Pixel kLogoRed{255, 0, 0, 255};

WatermarkPreset text_preset(std::string text, WatermarkPosition::Value position, float scale,
                            float margin = 0, float opacity = 1) {
  return {WatermarkContent{WatermarkText{std::move(text)}}, {position}, opacity, scale, margin, 0};
}

WatermarkPreset logo_preset(std::string path, WatermarkPosition::Value position, float scale,
                            float margin = 0, float opacity = 1) {
  return {WatermarkContent{WatermarkLogo{std::move(path)}}, {position}, opacity, scale, margin, 0};
}

RgbaImage watermarked(const RgbaImage& photo, const WatermarkPreset& preset,
                      const FaceFinder& faces = {}) {
  auto result = apply_watermark(photo, preset, faces);
  EXPECT_TRUE(result) << (result ? "" : result.error().to_json_text());
  return result ? std::move(*result) : RgbaImage{};
}

// The smallest rectangle holding every pixel that differs between the two images.
struct Changed {
  std::int64_t left = INT64_MAX, top = INT64_MAX, right = -1,
               bottom = -1;  // right, bottom inclusive
  bool any() const { return right >= 0; }
  std::int64_t width() const { return right - left + 1; }
  std::int64_t height() const { return bottom - top + 1; }
};

Changed changed_area(const RgbaImage& before, const RgbaImage& after) {
  Changed c;
  for (std::uint32_t y = 0; y < before.height; ++y) {
    for (std::uint32_t x = 0; x < before.width; ++x) {
      if (testing::pixel_at(before, x, y) == testing::pixel_at(after, x, y)) continue;
      c.left = std::min<std::int64_t>(c.left, x);
      c.top = std::min<std::int64_t>(c.top, y);
      c.right = std::max<std::int64_t>(c.right, x);
      c.bottom = std::max<std::int64_t>(c.bottom, y);
    }
  }
  return c;
}

class ApplyWatermarkTest : public ::testing::Test {
 protected:
  std::string logo(const testing::Bytes& bytes, const std::string& name = "logo.png") {
    const std::string path = folder_ / name;
    testing::write_file(path, bytes);
    return path;
  }
  testing::TempFolder folder_;
  RgbaImage photo_ = testing::solid_image(400, 300, kBackground);
};

TEST_F(ApplyWatermarkTest, AnOpaqueLogoAtFullOpacityReplacesThePixelsUnderIt) {
  // 100 x 50 fits the 100 x 75 box unscaled; margin 0.1 of 300 is 30.
  const std::string path = logo(testing::png_file(testing::solid_image(100, 50, kLogoRed)));
  const RgbaImage out =
      watermarked(photo_, logo_preset(path, WatermarkPosition::bottomRight, 0.25f, 0.1f));
  const Changed c = changed_area(photo_, out);
  EXPECT_EQ(c.left, 400 - 30 - 100);
  EXPECT_EQ(c.top, 300 - 30 - 50);
  EXPECT_EQ(c.width(), 100);
  EXPECT_EQ(c.height(), 50);
  EXPECT_EQ(testing::pixel_at(out, 300, 240), kLogoRed);
}

// The logo is fitted as it is decoded, to exactly what resampling the whole decoded logo
// gives: a JPEG logo far larger than its box is not decoded at a reduced scale.
TEST_F(ApplyWatermarkTest, ALogoIsFittedAsItsWholeImageResampledWouldBe) {
  const RgbaImage pattern = testing::pattern_image(900, 600, [](std::uint32_t x, std::uint32_t y) {
    return Pixel{std::uint8_t(x * 7), std::uint8_t(y * 3), std::uint8_t((x ^ y) & 0xFF),
                 std::uint8_t(128 + x % 128)};
  });
  const std::pair<std::string, testing::Bytes> logos[] = {
      {"logo.png", testing::png_file(pattern)},
      {"logo.jpg", testing::jpeg_file(pattern)},
  };
  // Boxes of 40 x 30 (shrunk over ten times) and 1600 x 1200 (enlarged).
  for (const std::uint32_t photo_width : {400u, 16000u}) {
    for (const auto& [name, bytes] : logos) {
      const auto whole = imaging::decode_image(*imaging::format_for_path(name), bytes);
      ASSERT_TRUE(whole);
      const float factor = std::min(photo_width * 0.1f / 900, photo_width * 0.75f * 0.1f / 600);
      const imaging::Size size{static_cast<std::uint32_t>(900 * factor),
                               static_cast<std::uint32_t>(600 * factor)};
      auto mark = place_preset_watermark(
          photo_width, photo_width * 3 / 4,
          logo_preset(logo(bytes, name), WatermarkPosition::topLeft, 0.1f), {});
      ASSERT_TRUE(mark);
      EXPECT_EQ(mark->layer.pixels, imaging::resample(whole->image, size).pixels)
          << name << " on a photo " << photo_width << " wide";
    }
  }
}

TEST_F(ApplyWatermarkTest, ALogoIsScaledToFitTheBoxWithItsAspectKept) {
  const std::string path = logo(testing::png_file(testing::solid_image(400, 100, kLogoRed)));
  struct Case {
    float scale;
    std::int64_t width, height;
  };
  // Box 0.5: 200 x 150, factor min(0.5, 1.5) gives 200 x 50. Scale 0: a 1 x 1 box and logo.
  for (const Case& c :
       {Case{0.5f, 200, 50}, Case{0.0f, 1, 1}, Case{-3.0f, 1, 1}, Case{1.0f, 400, 100}}) {
    const RgbaImage out =
        watermarked(photo_, logo_preset(path, WatermarkPosition::topLeft, c.scale));
    const Changed area = changed_area(photo_, out);
    EXPECT_EQ(area.left, 0) << c.scale;
    EXPECT_EQ(area.top, 0);
    EXPECT_EQ(area.width(), c.width);
    EXPECT_EQ(area.height(), c.height);
    EXPECT_EQ(testing::pixel_at(out, 0, 0), kLogoRed);  // Lanczos keeps a flat colour flat
  }
}

TEST_F(ApplyWatermarkTest, MarginIsOneRoundedValueFromTheShorterSide) {
  const std::string path = logo(testing::png_file(testing::solid_image(10, 10, kLogoRed)));
  struct Case {
    std::uint32_t w, h;
    float margin;
    std::int64_t expected;
  };
  const Case cases[] = {
      {400, 300, 0.05f, 15}, {301, 401, 0.5f, 151},  // 150.5 rounds away from zero
      {301, 401, 0.05f, 15},                         // 15.05
      {400, 300, 1.5f, 300},                         // clamped to 1
      {400, 300, -1.0f, 0},
  };
  for (const Case& c : cases) {
    const RgbaImage photo = testing::solid_image(c.w, c.h, kBackground);
    const RgbaImage out =
        watermarked(photo, logo_preset(path, WatermarkPosition::topLeft, 0.1f, c.margin));
    const Changed area = changed_area(photo, out);
    if (c.expected >= std::int64_t{std::min(c.w, c.h)}) {
      EXPECT_FALSE(area.any()) << "a margin of the whole side puts the logo outside";
      continue;
    }
    EXPECT_EQ(area.left, c.expected) << c.w << "x" << c.h << " margin " << c.margin;
    EXPECT_EQ(area.top, c.expected);
  }
}

TEST_F(ApplyWatermarkTest, OpacityZeroLeavesThePhotoAsItWasButStillReadsTheLogo) {
  const std::string path = logo(testing::png_file(testing::solid_image(50, 50, kLogoRed)));
  EXPECT_EQ(watermarked(photo_, logo_preset(path, WatermarkPosition::center, 0.5f, 0, 0)).pixels,
            photo_.pixels);
  EXPECT_EQ(
      watermarked(photo_, text_preset("Studio", WatermarkPosition::center, 0.5f, 0, 0)).pixels,
      photo_.pixels);
  EXPECT_EQ(
      watermarked(photo_, text_preset("Studio", WatermarkPosition::center, 0.5f, 0, -2)).pixels,
      photo_.pixels);

  auto missing = apply_watermark(
      photo_, logo_preset(folder_ / "none.png", WatermarkPosition::center, 0.5f, 0, 0), {});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().to_json_text(),
            AppError::with_path(ErrorCode::logoUnreadable, folder_ / "none.png",
                                "No such file or directory (os error 2)")
                .to_json_text());
}

// A FIFO would block the read for ever, /dev/zero never ends, and a file beyond the
// decode limit could never be a logo: each is refused before anything is read.
TEST_F(ApplyWatermarkTest, ALogoThatIsNoRegularFileOrTooLargeIsRefusedAtOnce) {
  namespace fs = std::filesystem;
  using namespace std::string_literals;
  ASSERT_EQ(::mkfifo((folder_ / "fifo.png").c_str(), 0644), 0);
  // With a writer present an open of the FIFO succeeds and a read waits for data.
  const int writer = ::open((folder_ / "fifo.png").c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(writer, 0);
  fs::create_symlink("/dev/zero", folder_ / "zero.png");
  folder_.sparse("huge.png", imaging::kLogoFileSizeLimit + 1);
  const std::pair<std::string, std::string> cases[] = {
      {folder_ / "fifo.png", "not a regular file"},
      {folder_ / "zero.png", "not a regular file"},
      {folder_ / "huge.png", "file is larger than the limit of 536870912 bytes"},
      {folder_ / "logo.png\0.x"s, "file name contained an unexpected NUL byte"},
  };
  // Should a read block after all, ending the writer ends it: the case then fails on its
  // detail instead of hanging the suite.
  std::promise<void> done;
  auto unblock = std::async(std::launch::async, [&, finished = done.get_future()] {
    if (finished.wait_for(std::chrono::seconds(5)) != std::future_status::timeout) return false;
    ::close(writer);
    return true;
  });
  for (const auto& [path, detail] : cases) {
    auto result = apply_watermark(photo_, logo_preset(path, WatermarkPosition::center, 0.5f), {});
    ASSERT_FALSE(result) << path;
    EXPECT_EQ(result.error().to_json_text(),
              AppError::with_path(ErrorCode::logoUnreadable, path, detail).to_json_text());
  }
  done.set_value();
  if (!unblock.get()) ::close(writer);
}

TEST_F(ApplyWatermarkTest, HalfTransparentLogoPixelsBlendOver) {
  const std::string path = logo(testing::png_file(testing::solid_image(10, 10, {255, 0, 0, 128})));
  const RgbaImage out =
      watermarked(photo_, logo_preset(path, WatermarkPosition::topLeft, 0.1f, 0, 0.5f));
  // Alpha 128 * 0.5 = 64 over an opaque background: a quarter red, three quarters blue.
  const Pixel p = testing::pixel_at(out, 5, 5);
  EXPECT_NEAR(p[0], 64, 1);
  EXPECT_EQ(p[1], 0);
  EXPECT_NEAR(p[2], 96, 1);
  EXPECT_EQ(p[3], 255);
}

TEST_F(ApplyWatermarkTest, TheLogoFormatFollowsItsExtension) {
  const testing::Bytes png = testing::png_file(testing::solid_image(10, 10, kLogoRed));
  struct Case {
    std::string name;
    std::string detail;
  };
  for (const Case& c :
       {Case{"logo.jpg", "Not a JPEG file"}, Case{"logo.gif", "names no supported image format"},
        Case{"logo", "no extension"}}) {
    const std::string path = logo(png, c.name);
    auto result = apply_watermark(photo_, logo_preset(path, WatermarkPosition::topLeft, 0.5f), {});
    ASSERT_FALSE(result) << c.name;
    EXPECT_EQ(result.error().code(), ErrorCode::logoUnreadable);
    EXPECT_EQ(result.error().path(), path);
    EXPECT_NE(result.error().detail().find(c.detail), std::string::npos) << result.error().detail();
  }
  // The logo's own orientation is not applied.
  const std::string turned = logo(
      testing::png_file(testing::solid_image(40, 10, kLogoRed), {.orientation = 6}), "turned.png");
  const Changed area =
      changed_area(photo_, watermarked(photo_, logo_preset(turned, WatermarkPosition::topLeft, 1)));
  EXPECT_EQ(area.width(), 400);
  EXPECT_EQ(area.height(), 100);
}

TEST_F(ApplyWatermarkTest, TextIsScaledToTheBoxAndPlacedByItsMeasuredSize) {
  const RgbaImage out =
      watermarked(photo_, text_preset("Varaza", WatermarkPosition::bottomRight, 0.5f, 0.05f));
  const Changed c = changed_area(photo_, out);
  ASSERT_TRUE(c.any());
  // Box 200 x 150: the width binds. The measured box ends at the margin of 15 pixels; the
  // ink ends a little before its right edge (the last advance) and, since the box's top is
  // the ascender line, a little below its bottom.
  EXPECT_NEAR(c.width(), 200, 8);
  EXPECT_LE(c.right, 400 - 15);
  EXPECT_GE(c.right, 400 - 15 - 10);
  EXPECT_GE(c.bottom, 300 - 15);
  EXPECT_LT(c.bottom, 300);
  EXPECT_LT(c.height(), 100);
  // Solid strokes are white.
  int white = 0;
  for (std::uint32_t y = c.top; y <= c.bottom; ++y) {
    for (std::uint32_t x = c.left; x <= c.right; ++x)
      white += testing::pixel_at(out, x, y) == Pixel{255, 255, 255, 255};
  }
  EXPECT_GT(white, 500);
}

TEST_F(ApplyWatermarkTest, ASingleFullStopIsScaledByItsOwnInk) {
  // Box 240 x 100: the dot's own ink height binds, so the dot grows to 100 pixels. It sits
  // on the baseline, far below the top of its measured box.
  const RgbaImage photo = testing::solid_image(1200, 500, kBackground);
  const Changed c =
      changed_area(photo, watermarked(photo, text_preset(".", WatermarkPosition::topLeft, 0.2f)));
  ASSERT_TRUE(c.any());
  EXPECT_NEAR(c.height(), 100, 3);
  EXPECT_GT(c.top, 300);
}

TEST_F(ApplyWatermarkTest, TextsWithoutInkDrawNothing) {
  for (const char* text : {"", "   "}) {
    EXPECT_EQ(watermarked(photo_, text_preset(text, WatermarkPosition::center, 0.5f)).pixels,
              photo_.pixels);
  }
}

TEST_F(ApplyWatermarkTest, TinyAndOverlongTextsAreDrawnAtFourPixels) {
  const Changed tiny = changed_area(
      photo_, watermarked(photo_, text_preset("Studio", WatermarkPosition::topLeft, 0)));
  ASSERT_TRUE(tiny.any());
  EXPECT_LE(tiny.height(), 6);

  // So long that 4 px is still wider than the photo: at bottomRight its start is cut off.
  const Changed cut =
      changed_area(photo_, watermarked(photo_, text_preset(std::string(300, 'W'),
                                                           WatermarkPosition::bottomRight, 0.1f)));
  ASSERT_TRUE(cut.any());
  EXPECT_EQ(cut.left, 0);
  EXPECT_LE(cut.height(), 6);
}

TEST_F(ApplyWatermarkTest, AutoAvoidsTheFacesItIsGivenAndAsksOnlyForAuto) {
  const std::string path = logo(testing::png_file(testing::solid_image(10, 10, kLogoRed)));
  int asked = 0;
  const FaceFinder left_half = [&](const RgbaImage& photo) {
    ++asked;
    EXPECT_EQ(photo.width, 400u);
    return std::vector<face::FaceBox>{{0, 0, 200, 300}};
  };
  for (int i = 0; i < 20; ++i) {
    const Changed c = changed_area(
        photo_, watermarked(photo_, logo_preset(path, WatermarkPosition::automatic, 0.1f, 0.05f),
                            left_half));
    EXPECT_GE(c.left, 200);
    EXPECT_LE(c.right, 400 - 15);
    EXPECT_GE(c.top, 15);
  }
  EXPECT_EQ(asked, 20);
  for (auto position : {WatermarkPosition::random, WatermarkPosition::topLeft}) {
    (void)watermarked(photo_, logo_preset(path, position, 0.1f), left_half);
  }
  EXPECT_EQ(asked, 20);
}

TEST_F(ApplyWatermarkTest, AutoWithoutADetectorPlacesLikeRandom) {
  const std::string path = logo(testing::png_file(testing::solid_image(10, 10, kLogoRed)));
  std::set<std::int64_t> lefts;
  for (int i = 0; i < 30; ++i) {
    const Changed c = changed_area(
        photo_, watermarked(photo_, logo_preset(path, WatermarkPosition::automatic, 0.1f, 0.05f)));
    EXPECT_GE(c.left, 15);
    EXPECT_LE(c.right, 400 - 15);
    lefts.insert(c.left);
  }
  EXPECT_GT(lefts.size(), 5u);
}

}  // namespace
}  // namespace varaza::watermark
