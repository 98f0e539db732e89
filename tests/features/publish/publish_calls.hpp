/*
 * Gives the tests one full set of publish_gallery arguments: the service address and photo folder
 * vary, and every other field is fixed. Tests change single keys of the returned object before
 * dumping it.
 */
#pragma once
// The arguments of a publish_gallery call as the page sends them.
#include <string>

#include <nlohmann/json.hpp>

namespace varaza::testing {

inline nlohmann::ordered_json publish_args(const std::string& server, const std::string& folder) {
  // The trailing slashes of publicBaseUrl are dropped in the gallery URLs the tests expect, and
  // apiKey comes back as a Bearer token in the Authorization header.
  return {{"serverUrl", server},
          {"publicBaseUrl", "https://view.example//"},
          {"name", "Wedding"},
          {"allowTextAnnotations", true},
          {"allowAudioAnnotations", false},
          {"allowDrawingAnnotations", true},
          {"sourceFolder", folder},
          {"extensions", {"jpg", "png"}},
          {"preset",
           {{"content", {{"kind", "text"}, {"text", "Proof"}}},
            {"position", "bottomRight"},
            {"opacity", 0.5},
            {"scale", 0.2},
            {"margin", 0.02},
            {"maxDimension", 600}}},
          {"apiKey", "key-1"}};
}

}  // namespace varaza::testing
