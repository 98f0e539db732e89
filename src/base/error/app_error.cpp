#include "error/app_error.hpp"

#include <array>
#include <cassert>

#include "json/string_literal.hpp"

namespace varaza {
namespace {

using json::append_json_string;

constexpr ErrorShape P{"", true, false, false};
constexpr ErrorShape PD{"", true, false, true};
constexpr ErrorShape D{"", false, false, true};
constexpr ErrorShape F{"", false, true, false};
constexpr ErrorShape FD{"", false, true, true};
constexpr ErrorShape N{"", false, false, false};

constexpr ErrorShape named(std::string_view code, ErrorShape shape) {
  shape.code = code;
  return shape;
}

constexpr std::array<ErrorShape, kErrorCodeCount> kShapes{{
    named("notADirectory", P),
    named("directoryReadFailed", PD),
    named("outputDirUnavailable", PD),
    named("exportOutputSameAsSource", N),
    named("fontLoadFailed", D),
    named("logoUnreadable", PD),
    named("logoEmpty", P),
    named("imageDecodeFailed", PD),
    named("imageEncodeFailed", PD),
    named("galleryCreateFailed", D),
    named("galleryLimitReached", N),
    named("galleryNameTooLong", N),
    named("gallerySubtitleTooLong", N),
    named("clientReferenceTooLong", N),
    named("invalidTargetSelectionCount", N),
    named("photoLimitReached", N),
    named("totalPhotoLimitReached", N),
    named("photoResolutionExceeded", N),
    named("thumbnailResolutionExceeded", N),
    named("invalidPhotoData", N),
    named("fileNameTooLong", N),
    named("unauthorized", N),
    named("appUpdateRequired", N),
    named("photoUploadFailed", FD),
    named("selectionsFetchFailed", D),
    named("annotationsFetchFailed", D),
    named("galleriesFetchFailed", D),
    named("accountSettingsFetchFailed", D),
    named("invalidNotificationEmail", N),
    named("notificationEmailUpdateFailed", D),
    named("languagesFetchFailed", D),
    named("invalidLanguage", N),
    named("languageUpdateFailed", D),
    named("invalidStyle", N),
    named("galleryDeleteFailed", D),
    named("galleryUnlockFailed", D),
    named("logoUploadFailed", D),
    named("logoDeleteFailed", D),
    named("sourcePhotoMissing", F),
    named("unsafeFileName", F),
    named("copyFailed", FD),
    named("destinationFileExists", F),
}};

void append_member(std::string& out, std::string_view key, std::string_view text) {
  out += ',';
  append_json_string(out, key);
  out += ':';
  append_json_string(out, text);
}

}  // namespace

const ErrorShape& shape_of(ErrorCode code) { return kShapes.at(static_cast<std::size_t>(code)); }

AppError::AppError(ErrorCode code, ErrorFields fields) : code_(code), fields_(std::move(fields)) {
  [[maybe_unused]] const ErrorShape& shape = shape_of(code);
  assert(shape.has_path || fields_.path.empty());
  assert(shape.has_file_name || fields_.file_name.empty());
  assert(shape.has_detail || fields_.detail.empty());
}

AppError AppError::with_detail(ErrorCode code, std::string detail) {
  return AppError(code, {.detail = std::move(detail)});
}
AppError AppError::with_path(ErrorCode code, std::string path, std::string detail) {
  return AppError(code, {.path = std::move(path), .detail = std::move(detail)});
}
AppError AppError::with_file(ErrorCode code, std::string file_name, std::string detail) {
  return AppError(code, {.file_name = std::move(file_name), .detail = std::move(detail)});
}

nlohmann::json AppError::to_json_value() const {
  // nlohmann::json keeps object members in a std::map, hence sorted by key.
  const ErrorShape& shape = shape_of(code_);
  nlohmann::json value = nlohmann::json::object();
  value["code"] = std::string(shape.code);
  if (shape.has_path) value["path"] = fields_.path;
  if (shape.has_file_name) value["fileName"] = fields_.file_name;
  if (shape.has_detail) value["detail"] = fields_.detail;
  return value;
}

void AppError::append_json(std::string& out) const {
  const ErrorShape& shape = shape_of(code_);
  out += "{\"code\":";
  append_json_string(out, shape.code);
  if (shape.has_path) append_member(out, "path", fields_.path);
  if (shape.has_file_name) append_member(out, "fileName", fields_.file_name);
  if (shape.has_detail) append_member(out, "detail", fields_.detail);
  out += '}';
}

std::string AppError::to_json_text() const {
  std::string out;
  append_json(out);
  return out;
}

void AppError::append_error_member(std::string& out, bool after_member) const {
  if (after_member) out += ',';
  out += "\"error\":";
  append_json(out);
}

nlohmann::json to_command_error(AppError error) {
  try {
    return error.to_json_value();
  } catch (const std::exception& failure) {
    return nlohmann::json(failure.what());
  }
}

}  // namespace varaza
