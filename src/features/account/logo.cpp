#include "account/logo.hpp"

#include "http_client/service_call.hpp"
#include "imaging/read_file.hpp"
#include "runtime/runtime.hpp"
#include "text/file_name.hpp"

namespace varaza::account {
namespace {

// The whole file, or the failure's text; read into the string the request sends, so the
// file is held once. A file above the watermark logo's limit is refused from its size
// before a byte is read, so that a huge or sparse file cannot fill the memory.
Expected<std::string, std::string> read_logo_file(const std::string& path_text) {
  const auto path = FilePath::from_text(path_text);
  if (!path) return unexpected(std::string(kNulInPathText));
  return imaging::read_file<std::string>(*path, imaging::kLogoFileSizeLimit);
}

AppError upload_failed(std::string detail) {
  return AppError::with_detail(ErrorCode::logoUploadFailed, std::move(detail));
}

}  // namespace

std::string logo_part_file_name(std::string_view logo_path) {
  std::string_view last;
  for (std::size_t start = 0; start <= logo_path.size();) {
    std::size_t end = logo_path.find('/', start);
    if (end == std::string_view::npos) end = logo_path.size();
    const auto piece = logo_path.substr(start, end - start);
    if (!piece.empty() && piece != ".") last = piece;
    start = end + 1;
  }
  if (last.empty() || last == "..") return "logo";
  return std::string(last);
}

Result<void> upload_logo(UploadLogoArgs args) {
  // The file is read before any client exists, so a bad path never reaches the service.
  auto read = runtime::run_blocking([path = args.logoPath] { return read_logo_file(path); });
  if (!read) return unexpected(upload_failed("background task failed"));
  if (!*read) return unexpected(upload_failed(std::move(read->error())));

  static const http::KnownCode known_codes[] = {
      {"fileNameTooLong", AppError(ErrorCode::fileNameTooLong)},
  };
  std::vector<http::FormPart> form;
  form.push_back({.name = "logo",
                  .file_name = logo_part_file_name(args.logoPath),
                  .bytes = std::move(**read)});
  http::Service service(args.serverUrl, std::move(args.apiKey), upload_failed);
  return service.carry_out(
      {.method = "PUT", .path = {"/me/logo"}, .form = std::move(form), .known_codes = known_codes});
}

Result<void> delete_account_logo(DeleteAccountLogoArgs args) {
  http::Service service(args.serverUrl, std::move(args.apiKey),
                        http::fails_with(ErrorCode::logoDeleteFailed));
  return service.carry_out({.method = "DELETE", .path = {"/me/logo"}});
}

}  // namespace varaza::account
