/*
 * Checks how a WatermarkPreset is read from JSON text through json::read_text: every field as
 * given, the seven position names, and the exact reader message for each malformed input.
 * preset_json builds a complete preset whose content, position and remaining fields can each be
 * swapped out, so every case changes one part of a document that would otherwise be valid. The
 * last test wraps the preset in a command's argument object and checks that read_arguments reports
 * a bad preset with the command and field names in front of the reader's message.
 */
#include "watermark/watermark_preset.hpp"

#include <gtest/gtest.h>

#include "commands/command.hpp"

namespace varaza::watermark {
namespace {

// The defaults make a valid text preset. Each argument is raw JSON put in as it stands, so callers
// must pass quoted strings where JSON expects strings.
std::string preset_json(
    const std::string& content = R"({"kind":"text","text":"Studio"})",
    const std::string& position = R"("bottomRight")",
    const std::string& rest = R"("opacity":0.5,"scale":0.2,"margin":0.05,"maxDimension":2048)") {
  return R"({"content":)" + content + R"(,"position":)" + position + "," + rest + "}";
}

TEST(WatermarkPreset, ReadsEveryFieldAsGiven) {
  // read_text returns either the value or an error string, so the ASSERT prints the reader's
  // message when parsing fails.
  auto text = json::read_text<WatermarkPreset>(preset_json());
  ASSERT_TRUE(text) << text.error();
  EXPECT_EQ(std::get<WatermarkText>(text->content.value).text, "Studio");
  EXPECT_EQ(text->position.value, WatermarkPosition::bottomRight);
  EXPECT_FLOAT_EQ(text->opacity, 0.5f);
  EXPECT_FLOAT_EQ(text->scale, 0.2f);
  EXPECT_FLOAT_EQ(text->margin, 0.05f);
  EXPECT_EQ(text->maxDimension, 2048u);

  // The logo content lists its keys in another order and adds an unknown key, and the top level
  // adds another one. Both are ignored. Values outside any useful range (opacity 1.5, negative
  // scale, margin 2, maxDimension 0) are kept as given.
  auto logo = json::read_text<WatermarkPreset>(
      preset_json(R"({"extra":1,"path":"/logos/studio.png","kind":"logo"})", R"("auto")",
                  R"("opacity":1.5,"scale":-0.2,"margin":2,"maxDimension":0,"unknown":[1,2])"));
  ASSERT_TRUE(logo) << logo.error();
  EXPECT_EQ(std::get<WatermarkLogo>(logo->content.value).path, "/logos/studio.png");
  EXPECT_EQ(logo->position.value, WatermarkPosition::automatic);
  EXPECT_FLOAT_EQ(logo->opacity, 1.5f);  // clamped only where it is used
  EXPECT_FLOAT_EQ(logo->scale, -0.2f);
  EXPECT_FLOAT_EQ(logo->margin, 2.0f);
  EXPECT_EQ(logo->maxDimension, 0u);

  // An empty text is accepted by the reader.
  auto empty_text = json::read_text<WatermarkPreset>(preset_json(R"({"kind":"text","text":""})"));
  ASSERT_TRUE(empty_text);
  auto largest = json::read_text<WatermarkPreset>(
      preset_json(R"({"kind":"text","text":"x"})", R"("center")",
                  R"("opacity":1,"scale":1,"margin":0,"maxDimension":4294967295)"));
  ASSERT_TRUE(largest);
  // 4294967295 is the largest std::uint32_t and is read exactly.
  EXPECT_EQ(largest->maxDimension, 4294967295u);
}

TEST(WatermarkPreset, ReadsTheSevenPositionNames) {
  // Names are matched case-sensitively, and the JSON name "auto" maps to the enumerator automatic.
  const std::pair<const char*, WatermarkPosition::Value> names[] = {
      {"topLeft", WatermarkPosition::topLeft},
      {"topRight", WatermarkPosition::topRight},
      {"bottomLeft", WatermarkPosition::bottomLeft},
      {"bottomRight", WatermarkPosition::bottomRight},
      {"center", WatermarkPosition::center},
      {"auto", WatermarkPosition::automatic},
      {"random", WatermarkPosition::random},
  };
  for (const auto& [name, value] : names) {
    auto preset = json::read_text<WatermarkPreset>(
        preset_json(R"({"kind":"text","text":"x"})", "\"" + std::string(name) + "\""));
    ASSERT_TRUE(preset) << name;
    EXPECT_EQ(preset->position.value, value);
  }
}

// A malformed input and a part of the error it must produce.
struct Refusal {
  std::string json;
  std::string message;
};

// find is used, so each message only has to appear somewhere in the error; the reader may add
// context around it.
TEST(WatermarkPreset, RefusesMalformedPresetsWithTheReadersMessage) {
  const std::string text = R"({"kind":"text","text":"x"})";
  const Refusal cases[] = {
      {preset_json(text, R"("Center")"), "unknown variant `Center`, expected one of `topLeft`"},
      {preset_json(text, R"("middle")"), "unknown variant `middle`"},
      {preset_json(text, "3"), "invalid type: integer `3`"},
      {preset_json(R"({"kind":"text"})"), "missing field `text`"},
      {preset_json(R"({"kind":"logo","text":"x"})"), "missing field `path`"},
      {preset_json(R"({"kind":"image","path":"x"})"),
       "unknown variant `image`, expected `text` or `logo`"},
      {preset_json(R"({"text":"x"})"), "missing field `kind`"},
      {preset_json(R"({"kind":1,"text":"x"})"), "invalid type: integer `1`"},
      {preset_json(R"({"kind":"text","text":"x","text":"y"})"), "duplicate field `text`"},
      {preset_json(R"("text")"), "invalid type: string \"text\""},
      {preset_json(text, R"("center")", R"("opacity":1,"scale":1,"margin":0,"maxDimension":-1)"),
       "invalid value: integer `-1`"},
      {preset_json(text, R"("center")",
                   R"("opacity":1,"scale":1,"margin":0,"maxDimension":1200.5)"),
       "invalid type: floating point"},
      {preset_json(text, R"("center")",
                   R"("opacity":1,"scale":1,"margin":0,"maxDimension":1200.0)"),
       "invalid type: floating point"},
      {preset_json(text, R"("center")",
                   R"("opacity":1,"scale":1,"margin":0,"maxDimension":4294967296)"),
       "invalid value"},
      {preset_json(text, R"("center")", R"("opacity":"1","scale":1,"margin":0,"maxDimension":0)"),
       "invalid type: string \"1\""},
      {preset_json(text, R"("center")", R"("opacity":null,"scale":1,"margin":0,"maxDimension":0)"),
       "invalid type: null"},
      {preset_json(text, R"("center")", R"("opacity":1,"margin":0,"maxDimension":0)"),
       "missing field `scale`"},
      {preset_json(text, R"("center")",
                   R"("opacity":1,"opacity":1,"scale":1,"margin":0,"maxDimension":0)"),
       "duplicate field `opacity`"},
  };
  for (const Refusal& c : cases) {
    auto preset = json::read_text<WatermarkPreset>(c.json);
    ASSERT_FALSE(preset) << c.json;
    EXPECT_NE(preset.error().find(c.message), std::string::npos) << preset.error();
  }
}

// Puts a preset under the key "preset" in an argument object. json_fields is the field list the
// reader walks.
struct PresetArgs {
  WatermarkPreset preset;
  static auto json_fields() { return std::tuple{json::field("preset", &PresetArgs::preset)}; }
};

// rfind with position 0 succeeds only at the start, so this checks that the error begins with the
// command wrapper followed by the reader's own message.
TEST(WatermarkPreset, ABadPresetRefusesTheCallWithTheShellsArgumentError) {
  auto args = read_arguments<PresetArgs>(
      "publish_gallery",
      R"({"preset":)" + preset_json(R"({"kind":"text","text":"x"})", R"("Center")") + "}");
  ASSERT_FALSE(args);
  EXPECT_EQ(args.error().rfind(
                "invalid args `preset` for command `publish_gallery`: unknown variant `Center`", 0),
            0u)
      << args.error();
}

}  // namespace
}  // namespace varaza::watermark
