#pragma once
// The photos of one source folder, for the page's count and for the publish.
#include <string>
#include <tuple>
#include <vector>

#include "error/app_error.hpp"
#include "json/record.hpp"
#include "text/file_name.hpp"

namespace varaza::listing {

struct ImageEntry {
  std::string path;      // folder as given, joined with the name; invalid UTF-8 as U+FFFD
  std::string fileName;  // the name alone, converted likewise
  // The operating system's own bytes for `path`, which open the file even when the
  // name is not valid UTF-8 and `path` no longer names it. Not written to JSON.
  FilePath os_path;

  static auto json_fields() {
    return std::tuple{json::field("path", &ImageEntry::path),
                      json::field("fileName", &ImageEntry::fileName)};
  }
};

// The regular files (symbolic links followed) directly in `folder` whose extension,
// lower-cased, is one of "jpg", "jpeg", "png", "webp", "tif", "tiff" and one of the
// lower-cased `extensions`, sorted by fileName byte for byte (stable). Errors:
// notADirectory, directoryReadFailed. Entries that cannot be read are left out.
Result<std::vector<ImageEntry>> list_images(const std::string& folder,
                                            const std::vector<std::string>& extensions);

struct ListImagesArgs {
  std::string folder;
  std::vector<std::string> extensions;
  static auto json_fields() {
    return std::tuple{json::field("folder", &ListImagesArgs::folder),
                      json::field("extensions", &ListImagesArgs::extensions)};
  }
};

// The command `list_images`.
Result<std::vector<ImageEntry>> list_images_command(ListImagesArgs args);

}  // namespace varaza::listing
