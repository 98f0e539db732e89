// Events carry their record type: a record reaches the page only on the event made for it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/events.hpp"

namespace varaza {
namespace {

// Begun is one case of the Progress union. Its static status becomes the record's "status" member
// and json_fields lists the rest, so Begun{3} is written as {"status":"begun","total":3}.
struct Begun {
  static constexpr std::string_view status = "begun";
  std::uint64_t total = 0;
  static auto json_fields() { return std::tuple{json::field("total", &Begun::total)}; }
};

// A case with no fields of its own, so its JSON holds only the status, {"status":"ended"}.
struct Ended {
  static constexpr std::string_view status = "ended";
  static auto json_fields() { return std::tuple{}; }
};

using Progress = json::StatusTagged<Begun, Ended>;
using OtherProgress = json::StatusTagged<Ended>;
// The event fixes its record type at compile time. emit accepts a Progress or any one of
// Progress's cases, and the static_asserts below check this.
inline constexpr runtime::Event<Progress> kProgressEvent{"test://progress"};

// True exactly when an emit call with these argument types compiles. The assertions can therefore
// test overload resolution without running anything.
template <class E, class Record>
concept Emittable = requires(const runtime::AppHandle& app, const E& event, const Record& record) {
  emit(app, event, record);
};

static_assert(Emittable<runtime::Event<Progress>, Progress>);
static_assert(Emittable<runtime::Event<Progress>, Begun>, "a case converts to its own union");
// Refused even though OtherProgress's only case, Ended, is also a case of Progress.
static_assert(!Emittable<runtime::Event<Progress>, OtherProgress>);
static_assert(!Emittable<runtime::Event<OtherProgress>, Begun>, "a case of another union");

// Keeps each delivery as the event name and the payload text, so the test can compare the exact
// JSON that would reach a page.
struct Recorder : runtime::EventSink {
  std::vector<std::pair<std::string, std::string>> seen;
  void deliver(std::string_view event, std::string payload_json) override {
    seen.emplace_back(event, std::move(payload_json));
  }
};

TEST(EventsTest, EachRecordIsWrittenWithItsStatusFirst) {
  auto recorder = std::make_shared<Recorder>();
  // The handle is made from the shared recorder, so each emit through it ends in
  // Recorder::deliver.
  runtime::AppHandle app = recorder;
  emit(app, kProgressEvent, Begun{3});
  emit(app, kProgressEvent, Ended{});
  ASSERT_EQ(recorder->seen.size(), 2u);
  EXPECT_EQ(recorder->seen[0], (std::pair<std::string, std::string>{
                                   "test://progress", R"({"status":"begun","total":3})"}));
  EXPECT_EQ(recorder->seen[1].second, R"({"status":"ended"})");
}

}  // namespace
}  // namespace varaza
