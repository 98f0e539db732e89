#include "watermark/watermark_preset.hpp"

#include <array>
#include <string_view>

namespace varaza::watermark {
namespace {

constexpr std::array<std::string_view, 7> kPositionNames{
    "topLeft", "topRight", "bottomLeft", "bottomRight", "center", "auto", "random"};

struct ContentTag {
  std::string kind;
  static auto json_fields() { return std::tuple{json::field("kind", &ContentTag::kind)}; }
};

template <class Variant>
json::Read<WatermarkContent> read_variant(const json::Value& value) {
  return json::read<Variant>(value).transform(
      [](Variant variant) { return WatermarkContent{std::move(variant)}; });
}

}  // namespace

json::Read<WatermarkContent> WatermarkContent::json_read(const json::Value& value) {
  if (value.kind != json::Value::Kind::object) {
    return unexpected(json::type_error(value, "a watermark content object"));
  }
  return json::read<ContentTag>(value).and_then([&](ContentTag tag) -> json::Read<WatermarkContent> {
    if (tag.kind == "text") return read_variant<WatermarkText>(value);
    if (tag.kind == "logo") return read_variant<WatermarkLogo>(value);
    return unexpected("unknown variant `" + tag.kind + "`, expected `text` or `logo`");
  });
}

json::Description WatermarkContent::json_kind() {
  return json::union_of<WatermarkText, WatermarkLogo>("kind", {"text", "logo"});
}

json::Description WatermarkPosition::json_kind() {
  return {{"enum", kPositionNames}};
}

json::Read<WatermarkPosition> WatermarkPosition::json_read(const json::Value& value) {
  if (value.kind != json::Value::Kind::string) {
    return unexpected(json::type_error(value, "a watermark position name"));
  }
  for (std::size_t i = 0; i < kPositionNames.size(); ++i) {
    if (value.string == kPositionNames[i]) return WatermarkPosition{static_cast<Value>(i)};
  }
  std::string message = "unknown variant `" + value.string + "`, expected one of ";
  for (std::size_t i = 0; i < kPositionNames.size(); ++i) {
    message += (i ? ", `" : "`") + std::string(kPositionNames[i]) + "`";
  }
  return unexpected(std::move(message));
}

}  // namespace varaza::watermark
