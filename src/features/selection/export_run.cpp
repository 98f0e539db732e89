/*
 * Copies the selected photos into an export folder, with the companion files found by extension
 * and annotation files built from prefetched media. run_export_selected checks the source folder,
 * creates the output folder and refuses when both resolve to one real path; only then does
 * export_files emit Started. For each photo in order it copies the original, then its companions,
 * then its annotation files or its fetch failure. The counts cover photos only.
 */
#include "selection/export_run.hpp"

#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <memory>
#include <optional>

#include "error/io_error.hpp"
#include "selection/file_queries.hpp"
#include "selection/partial_file.hpp"
#include "selection/sidecar_index.hpp"
#include "text/file_name.hpp"

namespace varaza::selection {
namespace {

constexpr mode_t kFolderMode = 0777;  // reduced by the umask

std::string parent_folder(std::string_view path) {
  while (path.size() > 1 && path.ends_with('/')) path.remove_suffix(1);
  std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return {};
  return std::string(path.substr(0, slash == 0 ? 1 : slash));
}

// mkdir -p: an existing folder (or a link to one) is fine. Gives the errno of the failure.
std::optional<int> create_folder_all(const FilePath& path) {
  if (::mkdir(path.c_str(), kFolderMode) == 0) return std::nullopt;
  int failure = errno;
  // Only a missing ancestor is worth creating parents for; any other errno goes straight to the
  // folder check.
  if (failure == ENOENT) {
    // A part of a path holds no NUL either.
    const FilePath parent = FilePath::from_text(parent_folder(path.text())).value();
    // Stops at the top of a relative path, whose parent is empty, and at "/", whose parent is
    // itself.
    if (!parent.text().empty() && parent != path) {
      if (auto parent_failure = create_folder_all(parent)) return parent_failure;
      if (::mkdir(path.c_str(), kFolderMode) == 0) return std::nullopt;
      failure = errno;
    }
  }
  // An existing folder, or one another process made meanwhile, ends here as success, since stat
  // follows a link to a folder.
  if (is_directory(path)) return std::nullopt;
  return failure;
}

std::optional<std::string> canonical_path(const FilePath& path) {
  std::unique_ptr<char, decltype(&::free)> resolved(::realpath(path.c_str(), nullptr), &::free);
  if (!resolved) return std::nullopt;
  return std::string(resolved.get());
}

struct Folders {
  FilePath source;
  FilePath output;
};

// The export folder, created when missing. An empty text would put every copy into the
// process's working folder.
Result<FilePath> created_output_folder(const std::string& output_folder) {
  auto output = FilePath::from_text(output_folder);
  if (!output) {
    return unexpected(AppError::with_path(ErrorCode::outputDirUnavailable, output_folder,
                                          std::string(kNulInPathText)));
  }
  // An empty text is refused with the text for ENOENT and never reaches mkdir.
  std::optional<int> failure =
      output_folder.empty() ? std::optional<int>(ENOENT) : create_folder_all(*output);
  if (failure) {
    return unexpected(AppError::with_path(ErrorCode::outputDirUnavailable, output_folder,
                                          io_error_text(*failure)));
  }
  return std::move(*output);
}

// Folder checks before the first record.
Result<Folders> check_folders(const std::string& source_folder, const std::string& output_folder) {
  return checked_source_folder(source_folder).and_then([&](FilePath source) {
    return created_output_folder(output_folder).and_then([&](FilePath output) -> Result<Folders> {
      auto source_canonical = canonical_path(source);
      auto output_canonical = canonical_path(output);
      // If either path cannot be resolved the refusal is skipped; comparing resolved paths catches
      // links and "." or ".." spellings of one folder.
      if (source_canonical && output_canonical && *source_canonical == *output_canonical) {
        return unexpected(AppError(ErrorCode::exportOutputSameAsSource));
      }
      return Folders{std::move(source), std::move(output)};
    });
  });
}

// A copy failure names `failed_name` (the companion's source path, or the annotation
// file's name); every other record names the file.
void emit_sidecar_outcome(const ExportEmitter& emit, const WriteResult& outcome,
                          const std::string& name, const std::string& failed_name) {
  if (!outcome) {
    emit(progress::SidecarFailed{name, {to_app_error(outcome.error(), name, failed_name)}});
  } else if (*outcome == WriteOutcome::written) {
    emit(progress::SidecarDone{name});
  } else {
    emit(progress::SidecarSkipped{name});
  }
}

void copy_companions(const FilePath& output_folder, const std::string& file_name,
                     const SidecarIndex& index, const ExtensionSet& extensions,
                     const ConflictSets& conflicts, const OriginalsGuard& originals,
                     const ExportEmitter& emit) {
  for (const SidecarFile* companion : sidecar_source_paths_for(file_name, index, extensions)) {
    // A listed name is always a plain file name.
    auto outcome = copy_with_conflict_policy(
        companion->path, FilePath::in_folder(output_folder, companion->name).value(),
        conflicts.policy_for(companion->name), originals);
    emit_sidecar_outcome(emit, outcome, companion->name, companion->path.text());
  }
}

}  // namespace

Result<WriteOutcome> copy_one(const FilePath& source_folder, const FilePath& output_folder,
                              const std::string& file_name, const ConflictSets& conflicts,
                              const OriginalsGuard& originals) {
  auto source = FilePath::in_folder(source_folder, file_name);
  auto destination = FilePath::in_folder(output_folder, file_name);
  // Either join refuses a name that is not a plain file name, such as one holding a slash, before
  // anything is read.
  if (!source || !destination) {
    return unexpected(AppError::with_file(ErrorCode::unsafeFileName, file_name));
  }
  // stat follows links, so a link to a regular file passes, while a folder or a missing entry
  // gives sourcePhotoMissing.
  if (!is_regular_file(*source)) {
    return unexpected(AppError::with_file(ErrorCode::sourcePhotoMissing, file_name));
  }
  auto outcome =
      copy_with_conflict_policy(*source, *destination, conflicts.policy_for(file_name), originals);
  if (!outcome) return unexpected(to_app_error(outcome.error(), file_name));
  return *outcome;
}

void write_one_annotation_sidecar(const FilePath& output_folder, const PlannedFile& file,
                                  const ConflictSets& conflicts, const OriginalsGuard& originals,
                                  const ExportEmitter& emit) {
  // A planned name is a stem and a fixed suffix, any extension checked: always plain.
  auto outcome =
      write_bytes_with_conflict_policy(FilePath::in_folder(output_folder, file.name).value(),
                                       file.content, conflicts.policy_for(file.name), originals);
  emit_sidecar_outcome(emit, outcome, file.name, file.name);
}

namespace {

FileCounts export_files(const Folders& folders, const ExportJob& job, const ExportEmitter& emit) {
  remove_partial_leftovers(folders.output);
  const OriginalsGuard originals(folders.source);
  const ExtensionSet extensions = normalize_extensions(job.additional_extensions);
  // With no extra extensions the source folder is not scanned, and the empty index also skips
  // companion copying below.
  const SidecarIndex index =
      extensions.empty() ? SidecarIndex{} : build_sidecar_index(folders.source, extensions);

  // The total and the 1-based index count photos only; companions and annotation files get sidecar
  // records with no index.
  const std::uint64_t total = job.file_names.size();
  emit(progress::Started{total});
  FileCounts counts;
  // Both fetched lists are in photo order, so one cursor each pairs them by position.
  auto annotation = job.fetched.annotations.begin();
  auto failure = job.fetched.failures.begin();
  for (std::size_t position = 0; position < job.file_names.size(); ++position) {
    const std::string& file_name = job.file_names[position];
    const std::uint64_t index_1 = position + 1;
    auto copied = copy_one(folders.source, folders.output, file_name, job.conflicts, originals);
    if (!copied) {
      ++counts.failed;
      emit(progress::FileFailed{file_name, index_1, total, {std::move(copied).error()}});
    } else if (*copied == WriteOutcome::written) {
      ++counts.succeeded;
      emit(progress::FileDone{file_name, index_1, total});
    } else {
      ++counts.skipped;
      emit(progress::FileSkipped{file_name, index_1, total});
    }
    if (!index.empty()) {
      copy_companions(folders.output, file_name, index, extensions, job.conflicts, originals, emit);
    }
    // Positions rise through both lists, so a photo without an entry leaves the cursor in place:
    // annotations at 0 and 2 pair with photos 0 and 2, while photo 1 finds position 2 and moves
    // on.
    if (annotation != job.fetched.annotations.end() && annotation->position == position) {
      for (const PlannedFile& file : planned_annotation_files(*annotation)) {
        write_one_annotation_sidecar(folders.output, file, job.conflicts, originals, emit);
      }
      ++annotation;
    }
    // A fetch failure is reported as a sidecar failure under the photo's name and leaves the photo
    // counts unchanged.
    if (failure != job.fetched.failures.end() && failure->position == position) {
      emit(progress::SidecarFailed{file_name, {failure->error.clone()}});
      ++failure;
    }
  }
  emit(counts);
  return counts;
}

}  // namespace

Result<FileCounts> run_export_selected(ExportJob job, const ExportEmitter& emit) {
  // A folder failure returns before Started, so the page receives no record at all for that run.
  return check_folders(job.source_folder, job.output_folder).transform([&](const Folders& folders) {
    return export_files(folders, job, emit);
  });
}

}  // namespace varaza::selection
