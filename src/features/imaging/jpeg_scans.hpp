#pragma once
// The JPEG reader's limits on what a JPEG's headers declare, kept in one place for every
// route by which a JPEG reaches libjpeg (a JPEG file, a TIFF's JPEG strips and tiles): what
// libjpeg holds of a frame's coefficients, and what its scans cost to decode, charged as
// each begins against what a valid progression of its image can cost, so that a file
// cannot make one photo cost minutes with scans of a few bytes each.
#include <array>
#include <cstdint>
#include <string>

#include "result/expected.hpp"
#include "imaging/jpeg_error.hpp"

namespace varaza::imaging {

// A frame as its header (SOF) declares it.
struct JpegFrame {
  struct Component {
    int h_samp = 1;  // sampling factors, 1 to 4
    int v_samp = 1;
  };
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool progressive = false;
  bool arithmetic = false;
  int component_count = 0;  // at most MAX_COMPONENTS
  std::array<Component, MAX_COMPONENTS> components{};
};

// A scan as its header (SOS) declares it: its components (by index into the frame's), its
// band of coefficients (Ss to Se, in zig-zag order) and its successive approximation.
struct JpegScanHeader {
  int component_count = 0;  // 1 to MAX_COMPS_IN_SCAN
  std::array<int, MAX_COMPS_IN_SCAN> components{};
  int ss = 0, se = 0, ah = 0, al = 0;
};

JpegFrame frame_of(const jpeg_decompress_struct& info);
// The scan libjpeg has begun.
JpegScanHeader scan_of(const jpeg_decompress_struct& info);

// What libjpeg holds of a frame whose scans each carry only part of it (progressive, or a
// component at a time) until its last scan: every block of DCT coefficients of every
// component, whatever scale it is decoded at. Nothing is held for a frame decoded in one pass.
std::uint64_t whole_frame_bytes(const JpegFrame& frame, bool multiple_scans);

class ScanWork {
 public:
  ScanWork() = default;
  // The most valid progressions of `frame`'s components can cost.
  explicit ScanWork(const JpegFrame& frame);

  // Adds the cost of `scan`, which follows those admitted so far. Refused, with the text to
  // show, once the scans so far cost more than a valid progression can, or when `scan` is
  // one libjpeg refuses or takes for an inconsistent progression: the caller refuses the
  // file before the scan's data is decoded.
  Expected<void, std::string> admit(const JpegScanHeader& scan);

 private:
  Expected<void, std::string> follow_progression(const JpegScanHeader& scan);

  JpegFrame frame_;
  std::array<std::uint64_t, MAX_COMPONENTS> budget_{};  // by component
  std::array<std::uint64_t, MAX_COMPONENTS> spent_{};
  // The bits of each coefficient of each component still to come (libjpeg's coef_bits); -1
  // for a coefficient not sent yet.
  std::array<std::array<int, DCTSIZE2>, MAX_COMPONENTS> coefficient_bits_{};
};

}  // namespace varaza::imaging
