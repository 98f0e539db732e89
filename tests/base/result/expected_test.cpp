/*
 * Tests Expected<T, E> chains. and_then and transform run their function only when a value is held
 * and pass an error through unchanged, and transform_error maps only the error. Move-only values
 * and void results go through the same calls; half is the fallible step the chains are built from.
 */
#include "result/expected.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace varaza {
namespace {

using Text = Expected<std::string, int>;

// Fails with the length when the length is odd, otherwise keeps the first half: "abcd" gives "ab"
// then "a", while "abcdef" gives "abc", whose odd length 3 becomes the error.
Text half(std::string text) {
  if (text.size() % 2 != 0) return unexpected(static_cast<int>(text.size()));
  return text.substr(0, text.size() / 2);
}

TEST(ExpectedTest, AndThenAndTransformRunOnlyOnAValue) {
  EXPECT_EQ(*Text("abcd").and_then(half).and_then(half), "a");
  EXPECT_EQ(Text("abcdef").and_then(half).and_then(half).error(), 3);  // the first error stays
  bool ran = false;
  // The callback records whether it ran, so the test shows that an error skips transform and does
  // not only check the result.
  auto failed = Text(unexpected(7)).transform([&](std::string) {
    ran = true;
    return 1;
  });
  EXPECT_FALSE(ran);
  EXPECT_EQ(failed.error(), 7);
  EXPECT_EQ(*Text("ab").transform([](std::string t) { return t.size(); }), 2u);
  EXPECT_EQ(
      Text(unexpected(2)).transform_error([](int e) { return std::to_string(e * 10); }).error(),
      "20");
}

TEST(ExpectedTest, MoveOnlyValuesAndVoidResultsPassThrough) {
  Expected<std::unique_ptr<int>, int> owned(std::make_unique<int>(5));
  auto doubled = std::move(owned).transform([](std::unique_ptr<int> p) { return *p * 2; });
  EXPECT_EQ(*doubled, 10);
  Expected<void, int> done;
  // A void Expected holding a value calls and_then with no argument, and the error the callback
  // returns replaces it.
  auto then = std::move(done).and_then([] { return Expected<void, int>(unexpected(4)); });
  EXPECT_EQ(then.error(), 4);
  auto skipped = Expected<void, int>(unexpected(1)).transform([] { return 3; });
  EXPECT_EQ(skipped.error(), 1);
  // A callback returning void yields a void Expected that still holds a value.
  EXPECT_TRUE(Text("x").transform([](std::string) {}).has_value());
}

}  // namespace
}  // namespace varaza
