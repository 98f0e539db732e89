/*
 * Reads and describes the watermark's content and position settings as JSON. Content is an object
 * whose `kind` member picks text or logo. The tag is read first, then the same object is read
 * again as the chosen variant. Position is a bare string matched against one fixed table. That
 * table also supplies the description's enum list and the error's list of names, so reading,
 * describing and error text always agree.
 */
#include "watermark/watermark_preset.hpp"

#include <array>
#include <string>
#include <string_view>

namespace varaza::watermark {
namespace {

// Each position and its name on the wire, in the order the description lists the names.
struct PositionName {
  WatermarkPosition::Value value;
  std::string_view name;
};
// json_read tries these rows in order and stops at the first equal name, and its error lists them
// in the same order; "auto" is the only name that differs from its enumerator.
constexpr std::array<PositionName, 7> kPositionNames{{
    {WatermarkPosition::topLeft, "topLeft"},
    {WatermarkPosition::topRight, "topRight"},
    {WatermarkPosition::bottomLeft, "bottomLeft"},
    {WatermarkPosition::bottomRight, "bottomRight"},
    {WatermarkPosition::center, "center"},
    {WatermarkPosition::automatic, "auto"},
    {WatermarkPosition::random, "random"},
}};

// The member that tells the content's variants apart, and each variant's value of it: the
// reading, its error text and the description all spell them from here.
constexpr std::string_view kContentTag = "kind";
constexpr std::string_view kTextKind = "text";
constexpr std::string_view kLogoKind = "logo";

// Reads just the tag member, so the variant can be chosen before the rest of the object is read.
struct ContentTag {
  std::string kind;
  static auto json_fields() { return std::tuple{json::field(kContentTag, &ContentTag::kind)}; }
};

// Reads the whole object as `Variant` and wraps a success in WatermarkContent; a failed read
// passes its error through unchanged.
template <class Variant>
json::Read<WatermarkContent> read_variant(const json::Value& value) {
  return json::read<Variant>(value).transform(
      [](Variant variant) { return WatermarkContent{std::move(variant)}; });
}

}  // namespace

json::Read<WatermarkContent> WatermarkContent::json_read(const json::Value& value) {
  // A non-object is refused here with a type error naming what was expected.
  if (value.kind != json::Value::Kind::object) {
    return unexpected(json::type_error(value, "a watermark content object"));
  }
  return json::read<ContentTag>(value).and_then(
      [&](ContentTag tag) -> json::Read<WatermarkContent> {
        if (tag.kind == kTextKind) return read_variant<WatermarkText>(value);
        if (tag.kind == kLogoKind) return read_variant<WatermarkLogo>(value);
        // The comparison is exact bytes, so {"kind":"Text"} fails with "unknown variant `Text`,
        // expected `text` or `logo`".
        return unexpected("unknown variant `" + tag.kind + "`, expected `" +
                          std::string(kTextKind) + "` or `" + std::string(kLogoKind) + "`");
      });
}

json::Description WatermarkContent::json_kind() {
  return json::union_of<WatermarkText, WatermarkLogo>(kContentTag, {kTextKind, kLogoKind});
}

json::Description WatermarkPosition::json_kind() {
  json::Description names = json::Description::array();
  for (const PositionName& position : kPositionNames) names.emplace_back(position.name);
  return {{"enum", std::move(names)}};
}

json::Read<WatermarkPosition> WatermarkPosition::json_read(const json::Value& value) {
  if (value.kind != json::Value::Kind::string) {
    return unexpected(json::type_error(value, "a watermark position name"));
  }
  for (const PositionName& position : kPositionNames) {
    // Case-sensitive: "Auto" or "top-left" matches nothing.
    if (value.string == position.name) return WatermarkPosition{position.value};
  }
  std::string message = "unknown variant `" + value.string + "`, expected one of ";
  for (const PositionName& position : kPositionNames) {
    // Only the first row has no comma before it, found by comparing its address with the array's
    // start; the message reads "unknown variant `left`, expected one of `topLeft`, `topRight`,
    // ..., `random`".
    if (&position != kPositionNames.data()) message += ", ";
    message += "`" + std::string(position.name) + "`";
  }
  return unexpected(std::move(message));
}

}  // namespace varaza::watermark
