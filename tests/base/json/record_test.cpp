/*
 * Tests the JSON record layer: read_text builds a type from the fields its json_fields tuple lists
 * and refuses anything else. parse with a shape keeps only what those fields look at, and to_text
 * and write_tagged write records compactly in declared order.
 */
#include "json/record.hpp"

#include <gtest/gtest.h>

namespace varaza {
namespace {

struct Inner {
  std::string id;
  static auto json_fields() { return std::tuple{json::field("id", &Inner::id)}; }
};

struct Sample {
  std::string name;
  std::uint32_t count = 0;
  std::optional<std::string> note;
  std::uint32_t annotated = 0;
  std::vector<Inner> items;
  // name and count are required; note may be absent or null, giving none; annotated and items may
  // be absent, taking 7 and an empty list.
  static auto json_fields() {
    return std::tuple{json::field("name", &Sample::name), json::field("count", &Sample::count),
                      json::field("note", &Sample::note),
                      json::field("annotated", &Sample::annotated).or_default(7),
                      json::field("items", &Sample::items).or_default({})};
  }
};

struct Refusal {
  const char* label;
  std::string text;
  const char* message_part;
};

// An unknown member nested `depth` arrays deep.
std::string nested_member(std::size_t depth) {
  // For depth 2 the text is {"name":"a","count":1,"x":[[]]}.
  return R"({"name":"a","count":1,"x":)" + std::string(depth, '[') + std::string(depth, ']') + "}";
}

TEST(RecordReaderTest, RefusesWhatIsNotTheRecord) {
  // 4294967296 is one past the largest u32, and 1.0 and 1e2 are refused though whole, so a count
  // must be a plain integer; or_default covers an absent key only, not null.
  const Refusal cases[] = {
      {"duplicate listed key", R"({"name":"a","name":"b","count":1})", "duplicate field `name`"},
      {"wrong type", R"({"name":1,"count":1})", "expected a string"},
      {"null for required", R"({"name":null,"count":1})", "invalid type: null"},
      {"missing required", R"({"count":1})", "missing field `name`"},
      {"fraction for a count", R"({"name":"a","count":1.0})", "expected u32"},
      {"exponent for a count", R"({"name":"a","count":1e2})", "expected u32"},
      {"count out of range", R"({"name":"a","count":4294967296})", "expected u32"},
      {"negative count", R"({"name":"a","count":-1})", "expected u32"},
      {"null for a defaulted key", R"({"name":"a","count":1,"annotated":null})",
       "invalid type: null"},
      {"one bad element", R"({"name":"a","count":1,"items":[{"id":"x"},{"id":2}]})",
       "expected a string"},
      {"trailing garbage", R"({"name":"a","count":1} x)", "parse error"},
      {"two values", R"({"name":"a","count":1}{})", "parse error"},
      {"byte-order mark", "\xEF\xBB\xBF{\"name\":\"a\",\"count\":1}", "expected value"},
      {"not an object", R"(["a"])", "expected a record"},
      {"nesting too deep", nested_member(1'000'000), "recursion limit exceeded"},
  };
  for (const auto& c : cases) {
    auto read = json::read_text<Sample>(c.text);
    ASSERT_FALSE(read.has_value()) << c.label;
    // The message must contain the expected part; the rest of its wording is free.
    EXPECT_NE(read.error().find(c.message_part), std::string::npos)
        << c.label << ": " << read.error();
  }
}

TEST(RecordReaderTest, AcceptsUnknownKeysDefaultsAndSurroundingSpace) {
  // A repeated unknown key is accepted although a repeated listed one is refused; 4294967295 is
  // the largest u32.
  auto read = json::read_text<Sample>(
      " \t\r\n{\"x\":1,\"x\":[null],\"name\":\"a\",\"count\":4294967295,\"note\":null} \n");
  ASSERT_TRUE(read.has_value()) << read.error();
  EXPECT_EQ(read->name, "a");
  EXPECT_EQ(read->count, 4294967295u);
  EXPECT_FALSE(read->note.has_value());
  EXPECT_EQ(read->annotated, 7u);
  EXPECT_TRUE(read->items.empty());
}

// The tree as compact JSON, to show what was built.
std::string built(const json::Value& v) {
  std::string out;
  switch (v.kind) {
    case json::Value::Kind::string: json::write(out, v.string); break;
    case json::Value::Kind::integer: out += std::to_string(v.integer); break;
    case json::Value::Kind::unsigned_integer: out += std::to_string(v.unsigned_integer); break;
    case json::Value::Kind::array:
      out += '[';
      for (std::size_t i = 0; i < v.items.size(); ++i) out += (i ? "," : "") + built(v.items[i]);
      out += ']';
      break;
    case json::Value::Kind::object:
      out += '{';
      for (std::size_t i = 0; i < v.members.size(); ++i) {
        if (i) out += ',';
        json::write(out, v.members[i].key);
        out += ':' + built(v.members[i].value);
      }
      out += '}';
      break;
    default: out += v.describe();
  }
  return out;
}

// A member no record lists is skipped as it is parsed, at every level, so that a huge one
// costs no memory; what the reader needs to stay strict is kept: every occurrence of a
// listed key, and the kind of a container that stands where a text is expected.
TEST(RecordReaderTest, BuildsOnlyWhatTheRecordLooksAt) {
  const std::string text =
      R"({"x":[0,[1,{"name":2}]],"name":"a","count":1,"x":{"count":3},)"
      R"("items":[{"id":"i","z":{"deep":[3]}},{"z":0,"id":"j"}],"note":{"a":[1]},"name":"b"})";
  // Expected: both "x" members and every "z" are dropped, the note object is kept but emptied, and
  // both "name" members stay so that the duplicate is still seen.
  auto tree = json::parse(text, json::shape_of<Sample>());
  ASSERT_TRUE(tree) << tree.error();
  EXPECT_EQ(built(*tree),
            R"({"name":"a","count":1,"items":[{"id":"i"},{"id":"j"}],"note":{},"name":"b"})");
  // The input has no spaces, so a parse that keeps everything writes back exactly as many bytes.
  EXPECT_EQ(built(*json::parse(text)).size(), text.size());  // a whole reading keeps it all

  auto read = json::read_text<Sample>(text);
  ASSERT_FALSE(read);
  // The record reading reports the repeated "name", not the object standing where note expects a
  // text.
  EXPECT_EQ(read.error(), "duplicate field `name`");
}

TEST(RecordReaderTest, SixtyFourBitCounts) {
  // 18446744073709551615 is 2^64 − 1, the largest u64; one more is refused, as is 2^63 for a
  // signed 64-bit count.
  auto max = json::read_text<std::uint64_t>("18446744073709551615");
  ASSERT_TRUE(max.has_value());
  EXPECT_EQ(*max, 18446744073709551615ull);
  EXPECT_FALSE(json::read_text<std::uint64_t>("18446744073709551616").has_value());
  EXPECT_FALSE(json::read_text<std::int64_t>("9223372036854775808").has_value());
}

TEST(RecordWriterTest, CompactDeclaredOrderNoneAsNull) {
  // A zero annotated is written as 0 although 7 is its reading default, and an absent note as
  // null.
  Sample sample{.name = "caf\xC3\xA9 \"q\"",
                .count = 3,
                .note = std::nullopt,
                .annotated = 0,
                .items = {{"i1"}}};
  EXPECT_EQ(json::to_text(sample),
            R"({"name":"café \"q\"","count":3,"note":null,"annotated":0,"items":[{"id":"i1"}]})");
  EXPECT_EQ(json::to_text(0.5), "0.5");
  // A whole double is written with ".0", not as "1".
  EXPECT_EQ(json::to_text(1.0), "1.0");
}

}  // namespace
}  // namespace varaza

namespace varaza {
namespace {

struct Progress {
  std::string fileName;
  std::uint64_t index = 0;
  static auto json_fields() {
    return std::tuple{json::field("fileName", &Progress::fileName),
                      json::field("index", &Progress::index)};
  }
};

TEST(RecordWriterTest, TaggedRecordPutsTheTagFirst) {
  std::string out;
  // The tag member comes before the record's own, and the largest u64 index is written in full.
  json::write_tagged(out, "status", "photoUploaded", Progress{"a.jpg", 18446744073709551615ull});
  EXPECT_EQ(out, R"({"status":"photoUploaded","fileName":"a.jpg","index":18446744073709551615})");
}

}  // namespace
}  // namespace varaza
