#pragma once
// AppError: the one error of the native side. The page looks its message up by `code`
// and fills in the case's text fields; nothing here is ever localised.
#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

#include "result/expected.hpp"

namespace varaza {

// Declared order matters: it is the order the page's catalogue and tests rely on.
enum class ErrorCode {
  notADirectory,
  directoryReadFailed,
  outputDirUnavailable,
  exportOutputSameAsSource,
  fontLoadFailed,
  logoUnreadable,
  logoEmpty,
  imageDecodeFailed,
  imageEncodeFailed,
  galleryCreateFailed,
  galleryLimitReached,
  galleryNameTooLong,
  gallerySubtitleTooLong,
  clientReferenceTooLong,
  invalidTargetSelectionCount,
  photoLimitReached,
  totalPhotoLimitReached,
  photoResolutionExceeded,
  thumbnailResolutionExceeded,
  invalidPhotoData,
  fileNameTooLong,
  unauthorized,
  appUpdateRequired,
  photoUploadFailed,
  selectionsFetchFailed,
  annotationsFetchFailed,
  galleriesFetchFailed,
  accountSettingsFetchFailed,
  invalidNotificationEmail,
  notificationEmailUpdateFailed,
  languagesFetchFailed,
  invalidLanguage,
  languageUpdateFailed,
  invalidStyle,
  galleryDeleteFailed,
  galleryUnlockFailed,
  logoUploadFailed,
  logoDeleteFailed,
  sourcePhotoMissing,
  unsafeFileName,
  copyFailed,
  destinationFileExists,
};
inline constexpr int kErrorCodeCount = 42;

// Which of the three text fields a case carries.
struct ErrorShape {
  std::string_view code;
  bool has_path;
  bool has_file_name;
  bool has_detail;
};
const ErrorShape& shape_of(ErrorCode code);

// The texts a case may carry; fields the case does not have must stay empty.
struct ErrorFields {
  std::string path;
  std::string file_name;
  std::string detail;

  bool operator==(const ErrorFields&) const = default;
};

class AppError {
 public:
  explicit AppError(ErrorCode code, ErrorFields fields = {});

  // Shorthands for the cases built most often.
  static AppError with_detail(ErrorCode code, std::string detail);
  static AppError with_path(ErrorCode code, std::string path, std::string detail = {});
  static AppError with_file(ErrorCode code, std::string file_name, std::string detail = {});

  ErrorCode code() const { return code_; }
  std::string_view code_name() const { return shape_of(code_).code; }
  const std::string& path() const { return fields_.path; }
  const std::string& file_name() const { return fields_.file_name; }
  const std::string& detail() const { return fields_.detail; }

  AppError clone() const { return *this; }

  // The in-memory JSON object: members sorted by key (code, detail, fileName, path).
  nlohmann::json to_json_value() const;
  // Compact text in declared member order: code, path, fileName, detail.
  void append_json(std::string& out) const;
  std::string to_json_text() const;
  // `,"error":{...}` (the comma only when a member precedes it), for progress records.
  void append_error_member(std::string& out, bool after_member) const;

  bool operator==(const AppError&) const = default;

 private:
  ErrorCode code_;
  ErrorFields fields_;
};

template <class T>
using Result = Expected<T, AppError>;

// The command's rejection value: the error's JSON object (a JSON string of the
// writer's message, should writing ever fail).
nlohmann::json to_command_error(AppError error);

}  // namespace varaza
