#pragma once
// The fetched annotation media of a photo; never sent to the page.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "error/app_error.hpp"

namespace varaza::selection {

struct AnnotationAudio {
  std::string extension;  // the photo's `audioExtension` exactly as given
  std::string bytes;
};

struct SidecarAnnotation {
  std::size_t position = 0;  // the photo's place in the list that was fetched
  std::string file_name;
  std::optional<std::string> text;
  std::optional<AnnotationAudio> audio;
  std::optional<std::string> drawing;
};

// Why the media of one photo could not be fetched.
struct FetchFailure {
  std::size_t position = 0;
  std::string file_name;
  AppError error;
};

// Every fetched photo lands in exactly one of the lists, each in input order. The
// positions let a caller pair an entry with its photo even when two photos share a name.
struct FetchedAnnotations {
  std::vector<SidecarAnnotation> annotations;
  std::vector<FetchFailure> failures;
};

}  // namespace varaza::selection
