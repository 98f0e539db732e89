/*
 * Builds AppError values, checking each one against its case's shape, and writes them as JSON. The
 * shape table and the three text fields drive both the constructor's check and the writer.
 * append_json is the single writer; to_json_text, to_json_value and append_error_member all go
 * through it.
 */
#include "error/app_error.hpp"

#include <cstdio>
#include <cstdlib>

#include "json/string_literal.hpp"

namespace varaza {
namespace {

using json::append_json_string;

void append_member(std::string& out, std::string_view key, std::string_view text) {
  // The comma comes first because every member written here follows "code".
  out += ',';
  append_json_string(out, key);
  out += ':';
  append_json_string(out, text);
}

}  // namespace

AppError::AppError(ErrorCode code, ErrorFields fields) : code_(code), fields_(std::move(fields)) {
  const ErrorShape& shape = shape_of(code);
  for (const ErrorTextField& field : kErrorTextFields) {
    // A field the shape omits passes only while empty. For example, notADirectory carries only
    // path, so giving it a detail prints "AppError notADirectory cannot carry detail" and aborts.
    if (shape.*field.carried || (fields_.*field.text).empty()) continue;
    std::fprintf(stderr, "AppError %.*s cannot carry %.*s\n", static_cast<int>(shape.code.size()),
                 shape.code.data(), static_cast<int>(field.name.size()), field.name.data());
    std::abort();
  }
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
  // Read back from the one writer; nlohmann::json keeps object members in a std::map, hence
  // sorted by key.
  return nlohmann::json::parse(to_json_text());
}

void AppError::append_json(std::string& out) const {
  const ErrorShape& shape = shape_of(code_);
  out += "{\"code\":";
  append_json_string(out, shape.code);
  for (const ErrorTextField& field : kErrorTextFields) {
    // Carried fields are written even when empty, so directoryReadFailed with no detail still gets
    // "detail":"". Fields the shape omits never appear.
    if (shape.*field.carried) append_member(out, field.name, fields_.*field.text);
  }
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
  // Any std::exception from reading the text back becomes a JSON string of its message instead of
  // escaping to the caller.
  try {
    return error.to_json_value();
  } catch (const std::exception& failure) {
    return nlohmann::json(failure.what());
  }
}

}  // namespace varaza
