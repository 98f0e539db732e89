/*
 * Serializes a progress record as JSON, tagged with a status string chosen by the alternative the
 * variant holds.
 */
#include "publish/progress.hpp"

namespace varaza {
namespace {

std::string_view status_of(const PublishStarted&) { return "started"; }
std::string_view status_of(const PhotoUploaded&) { return "photoUploaded"; }
std::string_view status_of(const UploadRetrying&) { return "uploadRetrying"; }
std::string_view status_of(const PublishInterrupted&) { return "interrupted"; }
std::string_view status_of(const PublishFinished&) { return "finished"; }

}  // namespace

void PublishProgress::json_write(std::string& out) const {
  // Overload resolution on the held type picks the status text, and write_tagged writes it under
  // "status" beside the record.
  std::visit([&](const auto& r) { json::write_tagged(out, "status", status_of(r), r); }, record);
}

}  // namespace varaza
