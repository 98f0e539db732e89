// FaceDetector as the watermarking sees it: RGBA photos in, confident face boxes out.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "face/cascade.hpp"
#include "face/face.hpp"
#include "face/photos.hpp"

namespace varaza::face_test {
namespace {

using face::FaceBox;
using face::FaceDetector;
using face::RgbaView;

// A function-local static builds one detector on first use and shares it across tests, so creation
// cost is paid once.
FaceDetector& detector() {
  static FaceDetector built = FaceDetector::create();
  return built;
}

std::optional<Picture> reference_photo(const char* name) { return load_photo(photos_dir() / name); }

// Declares the photo variable for the rest of the test and skips the test, naming the expected
// file, when it cannot be loaded; it ends in an unbraced if, so it must be used as a whole
// statement.
#define REQUIRE_PHOTO(variable, name)            \
  const auto variable = reference_photo(name);   \
  if (!variable)                                 \
  GTEST_SKIP() << (photos_dir() / name).string() \
               << " is not there (tests/face/fetch-reference-photos.sh fetches it)"

struct PhotoCase {
  const char* file;
  FaceBox face;
};

class FaceDetectorPhoto : public testing::TestWithParam<PhotoCase> {};

TEST_P(FaceDetectorPhoto, FindsTheOneFace) {
  REQUIRE_PHOTO(photo, GetParam().file);
  // Exactly one box, equal to the expected one; a second candidate or a shifted edge fails.
  EXPECT_EQ(detector().detect(photo->rgba()), std::vector<FaceBox>{GetParam().face});
}

INSTANTIATE_TEST_SUITE_P(Photos, FaceDetectorPhoto,
                         testing::Values(PhotoCase{"astronaut.png", {176, 67, 96, 96}},
                                         PhotoCase{"grace_hopper.jpg", {169, 111, 212, 212}},
                                         PhotoCase{"grace_hopper_512x512.jpg",
                                                   {164, 84, 224, 224}}));

TEST(FaceDetector, FindsNothingWhereNoFaceCanBe) {
  struct Case {
    const char* name;
    Picture photo;
  };
  // A frame smaller than the detection window, uniform content, a single row and a zero-size image
  // must all give no faces.
  const Case cases[] = {
      {"too small for a window", Picture::blank(16, 16, 4, 200)},
      {"blank", Picture::blank(640, 480, 4, 128)},
      {"one pixel high", Picture::blank(4000, 1, 4, 90)},
      {"empty", Picture::blank(0, 0, 4)},
  };
  for (const Case& test : cases)
    EXPECT_TRUE(detector().detect(test.photo.rgba()).empty()) << test.name;
  // A null pixel pointer with a nonzero size must also yield an empty result.
  EXPECT_TRUE(detector().detect(RgbaView{640, 480, nullptr}).empty());
}

TEST(FaceDetector, KeepsAFaceCutByTheLeftEdge) {
  REQUIRE_PHOTO(astronaut, "astronaut.png");
  const Picture cut = crop(*astronaut, 185, 75, 300, 300);
  // The face sticks out past the left edge of the crop, and its box is reported with a negative x
  // instead of being clipped or dropped.
  EXPECT_EQ(detector().detect(cut.rgba()), (std::vector<FaceBox>{{-5, 2, 100, 100}}));
}

TEST(FaceDetector, ReportsTwoFacesSideBySideInTheDetectorsOrder) {
  REQUIRE_PHOTO(astronaut, "astronaut.png");
  REQUIRE_PHOTO(hopper, "grace_hopper_512x512.jpg");
  const Picture both = beside(*astronaut, *hopper);
  // beside places the second photo to the right; the expected order is the one the detector
  // produces, not one sorted by position.
  EXPECT_EQ(detector().detect(both.rgba()),
            (std::vector<FaceBox>{{176, 67, 96, 96}, {663, 97, 220, 220}}));
}

// Reusing one detector across different image sizes, and then moving it, must not change what it
// reports for the same photo.
TEST(FaceDetector, GivesTheSameAnswersPhotoAfterPhotoAndAfterAMove) {
  REQUIRE_PHOTO(astronaut, "astronaut.png");
  FaceDetector first = FaceDetector::create();
  const auto expected = first.detect(astronaut->rgba());
  ASSERT_EQ(expected.size(), 1u);
  const Picture larger = enlarge(*astronaut, 2);
  EXPECT_EQ(first.detect(larger.rgba()).size(), 1u);
  EXPECT_TRUE(first.detect(Picture::blank(50, 50, 4, 7).rgba()).empty());
  FaceDetector moved = std::move(first);
  EXPECT_EQ(moved.detect(astronaut->rgba()), expected);
}

TEST(FaceDetector, AnswersDoNotDependOnTheNumberOfThreads) {
  REQUIRE_PHOTO(astronaut, "astronaut.png");
  REQUIRE_PHOTO(hopper, "grace_hopper.jpg");
  const Picture grey =
      grey_bt601(beside(enlarge(*astronaut, 2), crop(enlarge(*hopper, 2), 0, 0, 1024, 1024)));
  // The same model run with one worker and with five must give identical candidates, scores and
  // per-stage accepted and kept counts.
  face::Cascade single(face::read_embedded_face_model(), {.workers = 1});
  face::Cascade several(face::read_embedded_face_model(), {.workers = 5});
  const face::DetectionReport& one = single.detect(grey.grey());
  const face::DetectionReport& many = several.detect(grey.grey());
  ASSERT_EQ(one.candidates.size(), many.candidates.size());
  // Requiring at least two faces keeps the comparison from passing on trivially empty reports.
  EXPECT_GE(one.face_count, 2u);
  for (std::size_t i = 0; i < one.candidates.size(); ++i) {
    const face::Detection& a = one.candidates[i];
    const face::Detection& b = many.candidates[i];
    EXPECT_EQ(std::tie(a.x, a.y, a.width, a.height, a.score),
              std::tie(b.x, b.y, b.width, b.height, b.score))
        << i;
  }
  for (std::size_t s = 0; s < one.stages.size(); ++s) {
    EXPECT_EQ(one.stages[s].accepted, many.stages[s].accepted) << s;
    EXPECT_EQ(one.stages[s].kept, many.stages[s].kept) << s;
  }
}

TEST(FaceScoreThreshold, KeepsScoresOfFiveAndMoreInOrder) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The cut is score >= 5.0: 4.99 and 4.999999 are dropped, 5.0 and 5.000001 kept, and NaN is
  // dropped because every comparison with it is false; the huge width passes through unchanged and
  // order is kept.
  const face::Detection detections[] = {
      {10, 20, 30, 30, 4.99},       {-7, -3, 40, 40, 5.0},  {1, 2, 3, 3, nan},
      {5, 6, 0xFFFFFFFFu, 8, 27.1}, {0, 0, 9, 9, 4.999999}, {8, 9, 50, 50, 5.000001},
  };
  EXPECT_EQ(face::confident_faces(detections),
            (std::vector<FaceBox>{{-7, -3, 40, 40}, {5, 6, 4294967295u, 8}, {8, 9, 50, 50}}));
}

TEST(FaceGreyConversion, UsesRoundedRec601Weights) {
  struct Case {
    std::uint8_t r, g, b, a, grey;
  };
  // Alpha is ignored; with weights 0.299, 0.587 and 0.114, pure red gives 255 * 0.299 = 76.2,
  // rounded to 76, and (10, 20, 30) gives 2.99 + 11.74 + 3.42 = 18.15, rounded to 18.
  const Case cases[] = {
      {255, 0, 0, 255, 76}, {0, 255, 0, 255, 150}, {0, 0, 255, 255, 29},  {255, 255, 255, 0, 255},
      {1, 1, 1, 255, 1},    {0, 0, 0, 255, 0},     {10, 20, 30, 255, 18}, {128, 128, 128, 17, 128},
  };
  for (const Case& test : cases) {
    const std::uint8_t rgba[4] = {test.r, test.g, test.b, test.a};
    std::vector<std::uint8_t> grey;
    // A 1 x 1 view isolates the conversion of a single pixel.
    face::grey_from_rgba({1, 1, rgba}, grey);
    EXPECT_EQ(grey, std::vector<std::uint8_t>{test.grey})
        << int(test.r) << "," << int(test.g) << "," << int(test.b);
  }
}

}  // namespace
}  // namespace varaza::face_test
