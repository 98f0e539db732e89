#pragma once
// The account's studio logo: upload of a file the photographer picked, and its removal.
// The file is sent as it is; the service judges its name, type and size, beyond the one
// limit of a watermark logo's file size that the application itself keeps.
#include <string>
#include <string_view>
#include <tuple>

#include "error/app_error.hpp"
#include "json/record.hpp"

namespace varaza::account {

struct UploadLogoArgs {
  std::string serverUrl;
  std::string apiKey;
  std::string logoPath;  // used unchanged

  static auto json_fields() {
    return std::tuple{json::field("serverUrl", &UploadLogoArgs::serverUrl),
                      json::field("apiKey", &UploadLogoArgs::apiKey),
                      json::field("logoPath", &UploadLogoArgs::logoPath)};
  }
};

struct DeleteAccountLogoArgs {
  std::string serverUrl;
  std::string apiKey;

  static auto json_fields() {
    return std::tuple{json::field("serverUrl", &DeleteAccountLogoArgs::serverUrl),
                      json::field("apiKey", &DeleteAccountLogoArgs::apiKey)};
  }
};

// The name the logo part carries: the path's last component as written (a link's own
// name), or "logo" when the path has none ("", "/", ending in "..").
std::string logo_part_file_name(std::string_view logo_path);

// Reads the whole file first (a failure, a file that is not regular or one above
// imaging::kLogoFileSizeLimit, is logoUploadFailed with its text and sends nothing),
// then PUT /me/logo as one multipart part "logo". A too long file name is
// fileNameTooLong.
Result<void> upload_logo(UploadLogoArgs args);

// DELETE /me/logo.
Result<void> delete_account_logo(DeleteAccountLogoArgs args);

}  // namespace varaza::account
