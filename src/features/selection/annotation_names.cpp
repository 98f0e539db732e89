/*
 * Both planners derive names from the same stem with the same three builders, in the same order
 * and under the same checks, so the names listed before anything is fetched match the files later
 * written. A file name that is not plain yields no stem, and both then return an empty list.
 */
#include "selection/annotation_names.hpp"

#include "text/file_name.hpp"

namespace varaza::selection {
namespace {

// An extension with a "/" would put the audio file outside its folder, one with a NUL
// would name another file.
bool is_plain_extension(std::string_view extension) {
  // The length 2 is needed: built from the literal alone, the view would end at the NUL and only
  // "/" would be searched for.
  return extension.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

std::string comment_name(std::string_view stem) { return std::string(stem) + ".comment.txt"; }
// For stem "IMG_1" and extension "m4a" this gives "IMG_1.annotation-audio.m4a".
std::string audio_name(std::string_view stem, std::string_view extension) {
  return std::string(stem) + ".annotation-audio." + std::string(extension);
}
std::string drawing_name(std::string_view stem) {
  return std::string(stem) + ".annotation-drawing.png";
}

}  // namespace

std::optional<std::string> annotation_stem(std::string_view file_name) {
  auto component = plain_file_name(file_name);
  if (!component) return std::nullopt;
  return std::string(split_stem_extension(*component).stem);
}

std::vector<std::string> planned_annotation_names(std::string_view file_name,
                                                  const AnnotationInfo& annotation) {
  std::vector<std::string> names;
  auto stem = annotation_stem(file_name);
  if (!stem) return names;
  // Empty text plans no comment file, here and in planned_annotation_files alike.
  if (annotation.text && !annotation.text->empty()) names.push_back(comment_name(*stem));
  if (annotation.hasAudio && annotation.audioExtension &&
      is_plain_extension(*annotation.audioExtension)) {
    names.push_back(audio_name(*stem, *annotation.audioExtension));
  }
  if (annotation.hasDrawing) names.push_back(drawing_name(*stem));
  return names;
}

std::vector<PlannedFile> planned_annotation_files(const SidecarAnnotation& sidecar) {
  std::vector<PlannedFile> files;
  auto stem = annotation_stem(sidecar.file_name);
  if (!stem) return files;
  if (sidecar.text && !sidecar.text->empty()) files.push_back({comment_name(*stem), *sidecar.text});
  // An extension that fails the check drops only the audio file; the comment and drawing are still
  // planned.
  if (sidecar.audio && is_plain_extension(sidecar.audio->extension)) {
    files.push_back({audio_name(*stem, sidecar.audio->extension), sidecar.audio->bytes});
  }
  if (sidecar.drawing) files.push_back({drawing_name(*stem), *sidecar.drawing});
  return files;
}

}  // namespace varaza::selection
