#pragma once
// A TIFF opened through libtiff on a ByteSource, read only where libtiff asks, with the
// first error libtiff or the source reported kept as text. Shared by the TIFF readers.
#include <tiffio.h>

#include <cstdint>
#include <memory>
#include <string>

#include "result/expected.hpp"
#include "imaging/byte_source.hpp"

namespace varaza::imaging {

class TiffFile {
 public:
  // Reads the first directory; `source` must outlive the file. The error is libtiff's text.
  static Expected<std::unique_ptr<TiffFile>, std::string> open(const ByteSource& source);
  ~TiffFile();
  TiffFile(const TiffFile&) = delete;
  TiffFile& operator=(const TiffFile&) = delete;

  TIFF* tiff() const { return tiff_; }
  // Whether libtiff or the source has reported an error so far.
  bool failed() const { return !error_.empty(); }
  // The first error reported, or `fallback` when none was.
  std::string error_or(const char* fallback) const;

 private:
  explicit TiffFile(const ByteSource& source) : source_(source) {}

  friend struct TiffCallbacks;
  const ByteSource& source_;
  std::uint64_t position_ = 0;
  std::string error_;
  TIFF* tiff_ = nullptr;
};

}  // namespace varaza::imaging
