// Strict reading and full writing of the selection records.
#include <gtest/gtest.h>

#include <string>

#include "json/record.hpp"
#include "selection/records.hpp"

namespace varaza::selection {
namespace {

TEST(SelectionRecordsTest, ServiceAnswerReadsAbsentAnnotationAsEmpty) {
  // The "extra", "x" and "more" keys are ignored. A photo with no annotation reads as an empty
  // AnnotationInfo, and a repeated id is kept.
  auto answer = json::read_text<SelectionsResponse>(
      R"({"photos":[{"id":"p1","fileName":"a.jpg","extra":1},)"
      R"({"id":"p1","fileName":"a.jpg","annotation":{"text":"","hasAudio":true,"hasDrawing":false,"x":[]}}],"more":null})");
  ASSERT_TRUE(answer) << answer.error();
  auto photos = to_selected_photos(std::move(*answer));
  ASSERT_EQ(photos.size(), 2u);
  EXPECT_EQ(photos[0].annotation, AnnotationInfo{});
  EXPECT_EQ(photos[1].annotation.text, std::string());  // empty stays empty
  EXPECT_TRUE(photos[1].annotation.hasAudio);
  EXPECT_EQ(photos[1].annotation.audioExtension, std::nullopt);
  // Writing sends every key, with null for an absent text or extension. The text "" is written as
  // "" and not as null.
  EXPECT_EQ(
      json::to_text(photos),
      R"([{"id":"p1","fileName":"a.jpg","annotation":{"text":null,"hasAudio":false,"audioExtension":null,"hasDrawing":false}},)"
      R"({"id":"p1","fileName":"a.jpg","annotation":{"text":"","hasAudio":true,"audioExtension":null,"hasDrawing":false}}])");
}

TEST(SelectionRecordsTest, OneBadPhotoSpoilsTheWholeAnswer) {
  // Each text fails as a whole. The cases are photos null or absent, annotation null, hasDrawing
  // or hasAudio missing, a second photo with a numeric id, hasAudio given as a number, and a photo
  // without fileName.
  const char* unreadable[] = {
      R"({"photos":null})",
      R"({})",
      R"({"photos":[{"id":"p","fileName":"a.jpg","annotation":null}]})",
      R"({"photos":[{"id":"p","fileName":"a.jpg","annotation":{"hasAudio":false}}]})",
      R"({"photos":[{"id":"p","fileName":"a.jpg","annotation":{"hasDrawing":false}}]})",
      R"({"photos":[{"id":"p","fileName":"a.jpg"},{"id":7,"fileName":"b.jpg"}]})",
      R"({"photos":[{"id":"p","fileName":"a.jpg","annotation":{"hasAudio":1,"hasDrawing":false}}]})",
      R"({"photos":[{"id":"p"}]})",
  };
  for (const char* text : unreadable)
    EXPECT_FALSE(json::read_text<SelectionsResponse>(text)) << text;
}

TEST(SelectionRecordsTest, ThePageMustSendEveryKey) {
  using List = std::vector<SelectedPhoto>;
  // Unlike the service answer, the page's list must carry an annotation for every photo.
  EXPECT_FALSE(json::read_text<List>(R"([{"id":"p","fileName":"a.jpg"}])"));
  EXPECT_FALSE(json::read_text<List>(R"(null)"));
  EXPECT_FALSE(json::read_text<List>(R"({})"));
  auto empty = json::read_text<List>("[]");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
  // Inside an annotation, text and audioExtension may be absent: the second photo has only the two
  // flags and still reads.
  auto photos = json::read_text<List>(
      R"([{"id":"b","fileName":"x.jpg","annotation":{"text":null,"hasAudio":false,"audioExtension":" M4A","hasDrawing":true}},)"
      R"({"id":"a","fileName":"x.jpg","annotation":{"hasAudio":false,"hasDrawing":false}}])");
  ASSERT_TRUE(photos);
  ASSERT_EQ(photos->size(), 2u);  // order and repeats kept
  EXPECT_EQ((*photos)[0].id, "b");
  // The extension is kept exactly as sent, space and upper case included, with no normalising on
  // reading.
  EXPECT_EQ((*photos)[0].annotation.audioExtension, " M4A");
}

}  // namespace
}  // namespace varaza::selection
