// The media of one call share one budget, against the fake service: every body a call holds at
// once, in flight or fetched, counted.
#include <gtest/gtest.h>

#include "selection/test_media_budget.hpp"
#include "support/coded_fixtures.hpp"
#include "support/fake_service.hpp"

namespace varaza::selection {
namespace {

using testing::encode;
using testing::FakeService;
using testing::ScriptedAnswer;

// Four photos whose audio is each a bomb just under the body limit: each alone would be read,
// but all of them would pass the call's budget. The ones that fit are fetched whole; the others
// fail with a detail saying why; at no time do the call's bodies and decoders hold more than
// the budget.
TEST(MediaBudget, TheMediaOfOneCallStayWithinItsBudget) {
  constexpr std::size_t kBodyLimit = std::size_t{4} << 20;
  const std::string bomb_bytes(kBodyLimit - 1000, ' ');
  FakeService service;
  std::vector<SelectedPhoto> photos;
  for (int i = 0; i < 4; ++i) {
    const std::string id = "p" + std::to_string(i);
    service.on("GET", "/galleries/g1/photos/" + id + "/annotation/audio",
               ScriptedAnswer{200, {{"Content-Encoding", "gzip"}}, encode("gzip", bomb_bytes)});
    photos.push_back({id, "IMG_" + std::to_string(i) + ".jpg", {std::nullopt, true, "m4a"}});
  }
  http::BodyBudget budget(std::size_t{12} << 20);
  const FetchedAnnotations fetched =
      fetch_sidecar_annotations_within(service.url(), "g1", "key", photos, budget, kBodyLimit);

  std::size_t held = 0;
  for (const SidecarAnnotation& annotation : fetched.annotations) {
    ASSERT_TRUE(annotation.audio);
    EXPECT_TRUE(annotation.audio->bytes == bomb_bytes);
    held += annotation.audio->bytes.capacity();
  }
  EXPECT_GE(fetched.annotations.size(), 1u);
  EXPECT_GE(fetched.failures.size(), 1u);
  EXPECT_EQ(fetched.annotations.size() + fetched.failures.size(), 4u);
  for (const FetchFailure& failure : fetched.failures) {
    EXPECT_EQ(failure.error.code(), ErrorCode::annotationsFetchFailed);
    EXPECT_EQ(failure.error.detail(),
              "error reading response body: the call's answers would hold more than 12582912 "
              "bytes in all");
  }
  EXPECT_LE(held, budget.limit());
  EXPECT_LE(budget.peak(), budget.limit());
}

}  // namespace
}  // namespace varaza::selection
