#pragma once
// AppError: the one error of the native side. The page looks its message up by `code`
// and fills in the case's text fields; nothing here is ever localised.
#include <nlohmann/json.hpp>

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "result/expected.hpp"

namespace varaza {

// Every case once, in declared order (the order the page's catalogue and tests rely on):
// X(code, carries path, carries fileName, carries detail). The enumeration, the names, the
// shapes and the count are all made from this list.
// clang-format off
#define VARAZA_ERROR_CASES(X) \
  X(notADirectory,                 true , false, false) \
  X(directoryReadFailed,           true , false, true ) \
  X(outputDirUnavailable,          true , false, true ) \
  X(exportOutputSameAsSource,      false, false, false) \
  X(fontLoadFailed,                false, false, true ) \
  X(logoUnreadable,                true , false, true ) \
  X(logoEmpty,                     true , false, false) \
  X(imageDecodeFailed,             true , false, true ) \
  X(imageEncodeFailed,             true , false, true ) \
  X(galleryCreateFailed,           false, false, true ) \
  X(galleryLimitReached,           false, false, false) \
  X(galleryNameTooLong,            false, false, false) \
  X(gallerySubtitleTooLong,        false, false, false) \
  X(clientReferenceTooLong,        false, false, false) \
  X(invalidTargetSelectionCount,   false, false, false) \
  X(photoLimitReached,             false, false, false) \
  X(totalPhotoLimitReached,        false, false, false) \
  X(photoResolutionExceeded,       false, false, false) \
  X(thumbnailResolutionExceeded,   false, false, false) \
  X(invalidPhotoData,              false, false, false) \
  X(fileNameTooLong,               false, false, false) \
  X(unauthorized,                  false, false, false) \
  X(appUpdateRequired,             false, false, false) \
  X(photoUploadFailed,             false, true , true ) \
  X(selectionsFetchFailed,         false, false, true ) \
  X(annotationsFetchFailed,        false, false, true ) \
  X(galleriesFetchFailed,          false, false, true ) \
  X(accountSettingsFetchFailed,    false, false, true ) \
  X(invalidNotificationEmail,      false, false, false) \
  X(notificationEmailUpdateFailed, false, false, true ) \
  X(languagesFetchFailed,          false, false, true ) \
  X(invalidLanguage,               false, false, false) \
  X(languageUpdateFailed,          false, false, true ) \
  X(invalidStyle,                  false, false, false) \
  X(galleryDeleteFailed,           false, false, true ) \
  X(galleryUnlockFailed,           false, false, true ) \
  X(logoUploadFailed,              false, false, true ) \
  X(logoDeleteFailed,              false, false, true ) \
  X(sourcePhotoMissing,            false, true , false) \
  X(unsafeFileName,                false, true , false) \
  X(copyFailed,                    false, true , true ) \
  X(destinationFileExists,         false, true , false)
// clang-format on

enum class ErrorCode {
#define VARAZA_ERROR_ENUMERATOR(code, path, file_name, detail) code,
  VARAZA_ERROR_CASES(VARAZA_ERROR_ENUMERATOR)
#undef VARAZA_ERROR_ENUMERATOR
};

// Which of the three text fields a case carries.
struct ErrorShape {
  std::string_view code;
  bool has_path;
  bool has_file_name;
  bool has_detail;
};

inline constexpr std::array kErrorShapes{
#define VARAZA_ERROR_SHAPE(code, path, file_name, detail) \
  ErrorShape{#code, path, file_name, detail},
    VARAZA_ERROR_CASES(VARAZA_ERROR_SHAPE)
#undef VARAZA_ERROR_SHAPE
};
inline constexpr int kErrorCodeCount = static_cast<int>(kErrorShapes.size());

constexpr const ErrorShape& shape_of(ErrorCode code) {
  return kErrorShapes[static_cast<std::size_t>(code)];
}

// The texts a case may carry. A field the case does not carry must stay empty: the
// constructor stops the process on one that is not (a fault of the caller's code).
struct ErrorFields {
  std::string path;
  std::string file_name;
  std::string detail;

  bool operator==(const ErrorFields&) const = default;
};

// The three text fields in their declared order, which is also the order they are written
// and described in: the JSON name, whether a shape carries the field, and where ErrorFields
// holds it.
struct ErrorTextField {
  std::string_view name;
  bool ErrorShape::*carried;
  std::string ErrorFields::*text;
};

inline constexpr std::array kErrorTextFields{
    ErrorTextField{"path", &ErrorShape::has_path, &ErrorFields::path},
    ErrorTextField{"fileName", &ErrorShape::has_file_name, &ErrorFields::file_name},
    ErrorTextField{"detail", &ErrorShape::has_detail, &ErrorFields::detail},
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

  // append_json's object read back, its members sorted by key (code, detail, fileName, path).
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
