#pragma once
// The annotation files of a photo: its stem + ".comment.txt", + ".annotation-audio." +
// the audio's extension, + ".annotation-drawing.png", always in that order. Pure: no disk.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "selection/records.hpp"
#include "selection/sidecar_annotation.hpp"

namespace varaza::selection {

// The stem of a plain file name, or none when `file_name` is not one.
std::optional<std::string> annotation_stem(std::string_view file_name);

// The names the files of `annotation` would get, before anything is fetched.
std::vector<std::string> planned_annotation_names(std::string_view file_name,
                                                  const AnnotationInfo& annotation);

struct PlannedFile {
  std::string name;
  std::string_view content;  // borrowed from the SidecarAnnotation
};

// The same names with their contents; `sidecar` must outlive the list.
std::vector<PlannedFile> planned_annotation_files(const SidecarAnnotation& sidecar);

}  // namespace varaza::selection
