#pragma once
// The status-tagged records of the export and download events. Each case is a record
// whose `status` names it.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <tuple>

#include "error/app_error.hpp"
#include "json/describe.hpp"
#include "json/record.hpp"

namespace varaza::selection {

// An AppError as a member of a record: its compact object.
struct ErrorMember {
  AppError error;
  void json_write(std::string& out) const { error.append_json(out); }
  static json::Description json_kind() { return "appError"; }
};

namespace progress {

struct Started {
  static constexpr std::string_view status = "started";
  std::uint64_t total = 0;
  static auto json_fields() { return std::tuple{json::field("total", &Started::total)}; }
};

// One selected photo (export) or one item (download).
template <class Tag>
struct File {
  static constexpr std::string_view status = Tag::status;
  std::string fileName;
  std::uint64_t index = 0;
  std::uint64_t total = 0;
  static auto json_fields() {
    return std::tuple{json::field("fileName", &File::fileName), json::field("index", &File::index),
                      json::field("total", &File::total)};
  }
};

struct FileFailed {
  static constexpr std::string_view status = "fileFailed";
  std::string fileName;
  std::uint64_t index = 0;
  std::uint64_t total = 0;
  ErrorMember error;
  static auto json_fields() {
    return std::tuple{
        json::field("fileName", &FileFailed::fileName), json::field("index", &FileFailed::index),
        json::field("total", &FileFailed::total), json::field("error", &FileFailed::error)};
  }
};

// A companion or annotation file of an exported photo.
template <class Tag>
struct Sidecar {
  static constexpr std::string_view status = Tag::status;
  std::string fileName;
  static auto json_fields() { return std::tuple{json::field("fileName", &Sidecar::fileName)}; }
};

struct SidecarFailed {
  static constexpr std::string_view status = "sidecarFailed";
  std::string fileName;
  ErrorMember error;
  static auto json_fields() {
    return std::tuple{json::field("fileName", &SidecarFailed::fileName),
                      json::field("error", &SidecarFailed::error)};
  }
};

struct Finished {
  static constexpr std::string_view status = "finished";
  std::uint64_t succeeded = 0;
  std::uint64_t failed = 0;
  std::uint64_t skipped = 0;
  static auto json_fields() {
    return std::tuple{json::field("succeeded", &Finished::succeeded),
                      json::field("failed", &Finished::failed),
                      json::field("skipped", &Finished::skipped)};
  }
  bool operator==(const Finished&) const = default;
};

struct DoneTag {
  static constexpr std::string_view status = "fileDone";
};
struct SkippedTag {
  static constexpr std::string_view status = "fileSkipped";
};
struct SidecarDoneTag {
  static constexpr std::string_view status = "sidecarDone";
};
struct SidecarSkippedTag {
  static constexpr std::string_view status = "sidecarSkipped";
};

using FileDone = File<DoneTag>;
using FileSkipped = File<SkippedTag>;
using SidecarDone = Sidecar<SidecarDoneTag>;
using SidecarSkipped = Sidecar<SidecarSkippedTag>;

}  // namespace progress

// The photo counts of a run (the download counts items).
using FileCounts = progress::Finished;

using SelectionExportProgress =
    json::StatusTagged<progress::Started, progress::FileDone, progress::FileFailed,
                       progress::FileSkipped, progress::SidecarDone, progress::SidecarFailed,
                       progress::SidecarSkipped, progress::Finished>;
using AnnotationDownloadProgress =
    json::StatusTagged<progress::Started, progress::FileDone, progress::FileFailed,
                       progress::FileSkipped, progress::Finished>;

// Hands each record to the page; a lost record never stops the run.
template <class Record>
using ProgressEmitter = std::function<void(const Record&)>;

}  // namespace varaza::selection
