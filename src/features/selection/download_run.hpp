#pragma once
// The file work of an annotation download: the annotation files beside the originals in
// the source folder, each under the user's conflict answers, one record per item.
#include <string>

#include "error/app_error.hpp"
#include "selection/conflict_policy.hpp"
#include "selection/progress.hpp"
#include "selection/sidecar_annotation.hpp"

namespace varaza::selection {

using DownloadEmitter = ProgressEmitter<AnnotationDownloadProgress>;

// Items are the fetch failures (first) and the planned files, indexed 1..total; the
// counts, or `notADirectory` with no record at all. Blocking: run it on the blocking pool.
Result<FileCounts> run_download_annotations(const std::string& source_folder,
                                            const FetchedAnnotations& fetched,
                                            const ConflictSets& conflicts,
                                            const DownloadEmitter& emit);

}  // namespace varaza::selection
