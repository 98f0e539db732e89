#include "account/logo.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "error/io_error.hpp"
#include "file/unique_fd.hpp"
#include "http_client/service_call.hpp"
#include "runtime/runtime.hpp"
#include "text/file_name.hpp"

namespace varaza::account {
namespace {

// The whole file, or the failure's text. A FIFO or a device is refused: a FIFO without
// a writer would block the open or the read for ever, and a device may never end. The
// open does not block, which means nothing for the regular file then required.
Expected<std::string, std::string> read_whole_file(const std::string& path_text) {
  const auto path = FilePath::from_text(path_text);
  if (!path) return unexpected(std::string(kNulInPathText));
  const UniqueFd file(::open(path->c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!file) return unexpected(io_error_text(errno));
  struct stat metadata;
  if (::fstat(file.get(), &metadata) != 0) return unexpected(io_error_text(errno));
  // A folder goes on to the read, which reports the is-a-directory error.
  if (!S_ISREG(metadata.st_mode) && !S_ISDIR(metadata.st_mode)) {
    return unexpected(std::string("not a regular file"));
  }
  std::string bytes;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(file.get(), buffer, sizeof buffer);
    if (n == 0) return bytes;
    if (n > 0) {
      bytes.append(buffer, static_cast<std::size_t>(n));
    } else if (errno != EINTR) {
      return unexpected(io_error_text(errno));
    }
  }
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
  auto read = runtime::run_blocking([path = args.logoPath] { return read_whole_file(path); });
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
  return service.send({.method = "PUT", .path = {"/me/logo"}, .form = std::move(form),
                       .known_codes = known_codes})
      .transform([](const http::Response&) {});
}

Result<void> delete_account_logo(DeleteAccountLogoArgs args) {
  http::Service service(args.serverUrl, std::move(args.apiKey),
                       http::fails_with(ErrorCode::logoDeleteFailed));
  return service.send({.method = "DELETE", .path = {"/me/logo"}})
      .transform([](const http::Response&) {});
}

}  // namespace varaza::account
