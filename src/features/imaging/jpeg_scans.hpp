#pragma once
// What a JPEG's scans cost to decode, charged as each begins, against what a valid
// progression of its image can cost: a file cannot make one photo cost minutes with scans
// of a few bytes each.
#include <cstdint>

#include "imaging/jpeg_error.hpp"

namespace varaza::imaging {

class ScanWork {
 public:
  ScanWork() = default;
  // The most a valid progression of the image whose header `info` has read can cost.
  explicit ScanWork(const jpeg_decompress_struct& info);

  // Adds the cost of the scan libjpeg has begun (`info.input_scan_number`), once however
  // often it is called while that scan is read. False once the scans so far cost more than
  // a valid progression can: the caller refuses the file before the scan's data is decoded.
  [[nodiscard]] bool admit(const jpeg_decompress_struct& info);

 private:
  std::uint64_t budget_ = 0;
  std::uint64_t spent_ = 0;
  int scan_ = 0;
};

}  // namespace varaza::imaging
