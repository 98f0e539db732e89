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

// One photo's record, of a type of its own so that a list of one, {photo(...)}, is a list
// under every compiler: Clang reads a braced Json holding one Json as a copy of it.
struct Photo {
  Json record;
};
inline void to_json(Json& out, const Photo& photo) { out = photo.record; }

inline Photo photo(const std::string& file_name, Json info = annotation(),
                   const std::string& id = "") {
  return {Json{
      {"id", id.empty() ? "id-" + file_name : id}, {"fileName", file_name}, {"annotation", info}}};
}

// One `export_selected` call. The address reaches nothing unless a test gives a service's.
struct ExportCall {
  std::string source;
  std::string output;
  Json selections = Json::array();
  Json extensions = Json::array();
  Json overwrite = Json::array();
  Json skip = Json::array();
  bool annotations = false;
  std::string server_url = "http://127.0.0.1:1";
  std::string api_key = "key";

  InvokeOutcome run() const {
    Json args = {{"serverUrl", server_url},
                 {"galleryId", "g1"},
                 {"apiKey", api_key},
                 {"sourceFolder", source},
                 {"outputFolder", output},
                 {"selections", selections},
                 {"additionalExtensions", extensions},
                 {"includeAnnotations", annotations},
                 {"overwriteFileNames", overwrite},
                 {"skipFileNames", skip}};
    return invoke("export_selected", args.dump());
  }
};

// One `download_annotations` call, likewise.
struct DownloadCall {
  std::string source;
  Json selections = Json::array();
  Json overwrite = Json::array();
  Json skip = Json::array();
  std::string server_url = "http://127.0.0.1:1";

  InvokeOutcome run() const {
    Json args = {{"serverUrl", server_url},  {"galleryId", "g1"},
                 {"apiKey", "key"},          {"sourceFolder", source},
                 {"selections", selections}, {"overwriteFileNames", overwrite},
                 {"skipFileNames", skip}};
    return invoke("download_annotations", args.dump());
  }
};

// The progress record of one file.
inline Json file_record(const std::string& status, const std::string& name, int index, int total) {
  return {{"status", status}, {"fileName", name}, {"index", index}, {"total", total}};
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
