#pragma once
// The watermark and output settings of a publish, read from the page's `preset` argument.
#include <cstdint>
#include <string>
#include <tuple>
#include <variant>

#include "json/describe.hpp"
#include "json/record.hpp"

namespace varaza::watermark {

struct WatermarkText {
  std::string text;  // drawn in the embedded font; may be empty
  static auto json_fields() { return std::tuple{json::field("text", &WatermarkText::text)}; }
};

struct WatermarkLogo {
  std::string path;  // image file on the local disk, read for every photo
  static auto json_fields() { return std::tuple{json::field("path", &WatermarkLogo::path)}; }
};

// What is drawn: an object tagged by `kind` ("text" or "logo") beside the variant's key.
struct WatermarkContent {
  std::variant<WatermarkText, WatermarkLogo> value;
  static json::Read<WatermarkContent> json_read(const json::Value& value);
  static json::Description json_kind();
};

// Where it is drawn, written as one of seven exact names.
struct WatermarkPosition {
  enum Value : std::uint8_t {
    topLeft,
    topRight,
    bottomLeft,
    bottomRight,
    center,
    automatic,  // "auto": a random spot that avoids detected faces
    random,
  };
  Value value = topLeft;
  static json::Read<WatermarkPosition> json_read(const json::Value& value);
  static json::Description json_kind();
};

// Every key is required; the fractions are read as given and clamped to [0, 1] only
// where they are used.
struct WatermarkPreset {
  WatermarkContent content;
  WatermarkPosition position;
  float opacity = 1;               // multiplied into the watermark's alpha
  float scale = 0;                 // watermark box as a fraction of the photo's width and height
  float margin = 0;                // distance from the edges as a fraction of the shorter side
  std::uint32_t maxDimension = 0;  // long side of the published photo; 0 keeps the size

  static auto json_fields() {
    return std::tuple{json::field("content", &WatermarkPreset::content),
                      json::field("position", &WatermarkPreset::position),
                      json::field("opacity", &WatermarkPreset::opacity),
                      json::field("scale", &WatermarkPreset::scale),
                      json::field("margin", &WatermarkPreset::margin),
                      json::field("maxDimension", &WatermarkPreset::maxDimension)};
  }
};

}  // namespace varaza::watermark
