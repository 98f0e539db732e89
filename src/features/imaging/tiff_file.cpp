#include "imaging/tiff_file.hpp"

#include <cstdarg>
#include <cstdio>

namespace varaza::imaging {

// libtiff reads the file's bytes through these, only the parts it needs.
struct TiffCallbacks {
  static TiffFile& file(thandle_t handle) { return *static_cast<TiffFile*>(handle); }

  static tmsize_t read(thandle_t handle, void* out, tmsize_t length) {
    TiffFile& input = file(handle);
    if (length <= 0) return 0;
    auto read = input.source_.read_at(
        input.position_, {static_cast<std::uint8_t*>(out), static_cast<std::size_t>(length)});
    if (!read) {
      if (input.error_.empty()) input.error_ = std::move(read).error();
      return -1;
    }
    input.position_ += *read;
    return static_cast<tmsize_t>(*read);
  }

  static tmsize_t write(thandle_t, void*, tmsize_t) { return 0; }

  static toff_t seek(thandle_t handle, toff_t offset, int whence) {
    TiffFile& input = file(handle);
    const std::uint64_t base = whence == SEEK_CUR   ? input.position_
                               : whence == SEEK_END ? input.source_.size()
                                                    : 0;
    input.position_ = base + offset;
    return input.position_;
  }

  static int close(thandle_t) { return 0; }
  static toff_t size(thandle_t handle) { return file(handle).source_.size(); }
  static int map(thandle_t, void**, toff_t*) { return 0; }
  static void unmap(thandle_t, void*, toff_t) {}

  static int on_error(TIFF*, void* user_data, const char* module, const char* format,
                      va_list args) {
    TiffFile& input = file(user_data);
    if (input.error_.empty()) {
      char message[512];
      std::vsnprintf(message, sizeof message, format, args);
      input.error_ = module && *module ? std::string(module) + ": " + message : message;
    }
    return 1;
  }

  static int on_warning(TIFF*, void*, const char*, const char*, va_list) { return 1; }
};

Expected<std::unique_ptr<TiffFile>, std::string> TiffFile::open(const ByteSource& source) {
  std::unique_ptr<TiffFile> file(new TiffFile(source));
  const std::unique_ptr<TIFFOpenOptions, decltype(&TIFFOpenOptionsFree)> options(
      TIFFOpenOptionsAlloc(), TIFFOpenOptionsFree);
  TIFFOpenOptionsSetErrorHandlerExtR(options.get(), TiffCallbacks::on_error, file.get());
  TIFFOpenOptionsSetWarningHandlerExtR(options.get(), TiffCallbacks::on_warning, nullptr);
  file->tiff_ =
      TIFFClientOpenExt("image", "rm", file.get(), TiffCallbacks::read, TiffCallbacks::write,
                        TiffCallbacks::seek, TiffCallbacks::close, TiffCallbacks::size,
                        TiffCallbacks::map, TiffCallbacks::unmap, options.get());
  if (!file->tiff_) return unexpected(file->error_or("not a TIFF file"));
  return file;
}

TiffFile::~TiffFile() {
  if (tiff_) TIFFClose(tiff_);
}

std::string TiffFile::error_or(const char* fallback) const {
  return error_.empty() ? std::string(fallback) : error_;
}

}  // namespace varaza::imaging
