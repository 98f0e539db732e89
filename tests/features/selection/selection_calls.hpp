#pragma once
// Builders for the selection commands' arguments and readers for their progress events.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/invoke.hpp"

namespace varaza::testing {

using Json = nlohmann::ordered_json;

inline Json annotation(Json text = nullptr, bool has_audio = false, Json audio_extension = nullptr,
                       bool has_drawing = false) {
  return {{"text", text},
          {"hasAudio", has_audio},
          {"audioExtension", audio_extension},
          {"hasDrawing", has_drawing}};
}

inline Json photo(const std::string& file_name, Json info = annotation(),
                  const std::string& id = "") {
  return {
      {"id", id.empty() ? "id-" + file_name : id}, {"fileName", file_name}, {"annotation", info}};
}

// The payloads of one event, in order.
inline std::vector<Json> payloads(const InvokeOutcome& outcome, const std::string& event) {
  std::vector<Json> records;
  for (const Json& line : outcome.events) {
    if (line["event"] == event) records.push_back(line["payload"]);
  }
  return records;
}

// The payloads as compact texts, for exact comparisons of whole sequences.
inline std::vector<std::string> payload_texts(const InvokeOutcome& outcome,
                                              const std::string& event) {
  std::vector<std::string> texts;
  for (const Json& record : payloads(outcome, event)) texts.push_back(record.dump());
  return texts;
}

}  // namespace varaza::testing
