#include "imaging/jpeg_stream.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

#include "imaging/jpeg_scans.hpp"

namespace varaza::imaging {
namespace {

// Marker codes (beside those jpeglib.h names: JPEG_EOI, JPEG_RST0, JPEG_APP0, JPEG_COM).
enum Marker : int {
  kSof0 = 0xC0,  // baseline
  kSof1 = 0xC1,  // extended sequential
  kSof2 = 0xC2,  // progressive
  kDht = 0xC4,
  kSof9 = 0xC9,  // the same three, arithmetic-coded
  kSof10 = 0xCA,
  kDac = 0xCC,
  kSoi = 0xD8,
  kSos = 0xDA,
  kDqt = 0xDB,
  kDnl = 0xDC,
  kDri = 0xDD,
};

// The most libjpeg decodes: 8-bit samples, sides of 65,500 pixels.
constexpr int kPrecision = 8;
constexpr std::uint32_t kMostSide = JPEG_MAX_DIMENSION;

// Reads `data` as libjpeg's marker reader does: between marker segments, and through a scan's
// entropy-coded data, any byte but 0xFF is passed over, and so is 0xFF followed by 0 (a stuffed
// byte in the data) or by more 0xFF (fill); a marker is 0xFF followed by anything else. A scan
// therefore ends at the first marker after its header, as libjpeg's entropy decoder stops there.
class MarkerReader {
 public:
  explicit MarkerReader(std::span<const std::uint8_t> data) : data_(data) {}

  bool starts_an_image() {
    at_ = 2;
    return data_.size() >= 2 && data_[0] == 0xFF && data_[1] == kSoi;
  }

  // The next marker's code; none at the end of the data, where libjpeg supposes an EOI.
  std::optional<int> next_marker() {
    while (at_ + 1 < data_.size()) {
      const void* found = std::memchr(data_.data() + at_, 0xFF, data_.size() - at_);
      if (!found) break;
      at_ = static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - data_.data());
      std::size_t code = at_ + 1;
      while (code < data_.size() && data_[code] == 0xFF) ++code;
      if (code == data_.size()) break;
      at_ = code + 1;
      if (data_[code] != 0) return data_[code];
    }
    at_ = data_.size();
    return std::nullopt;
  }

  // The segment after a marker: its length field's bytes on, as libjpeg reads them. None
  // when the data ends first.
  std::optional<std::span<const std::uint8_t>> segment() {
    if (data_.size() - at_ < 2) return std::nullopt;
    const std::size_t length = std::size_t{data_[at_]} << 8 | data_[at_ + 1];
    const std::size_t end = at_ + std::max<std::size_t>(length, 2);
    if (end > data_.size()) return std::nullopt;
    const auto body = data_.subspan(at_ + 2, end - at_ - 2);
    at_ = end;
    return body;
  }

 private:
  std::span<const std::uint8_t> data_;
  std::size_t at_ = 0;
};

// A frame header libjpeg decodes: of one of the processes it supports, within its sizes.
struct FrameRead {
  JpegFrame frame;
  std::array<int, MAX_COMPONENTS> ids{};
};
std::optional<FrameRead> read_frame(int marker, std::span<const std::uint8_t> body) {
  FrameRead read;
  read.frame.progressive = marker == kSof2 || marker == kSof10;
  read.frame.arithmetic = marker >= kSof9;
  if (body.size() < 6 || body[0] != kPrecision) return std::nullopt;
  read.frame.height = std::uint32_t{body[1]} << 8 | body[2];
  read.frame.width = std::uint32_t{body[3]} << 8 | body[4];
  const int count = body[5];
  if (read.frame.height == 0 || read.frame.width == 0 || read.frame.height > kMostSide ||
      read.frame.width > kMostSide || count == 0 || count > MAX_COMPONENTS ||
      body.size() != 6 + std::size_t(count) * 3) {
    return std::nullopt;
  }
  read.frame.component_count = count;
  for (int i = 0; i < count; ++i) {
    const std::uint8_t* component = &body[6 + i * 3];
    read.ids[i] = component[0];
    read.frame.components[i] = {component[1] >> 4, component[1] & 15};
    const auto& c = read.frame.components[i];
    if (c.h_samp < 1 || c.h_samp > MAX_SAMP_FACTOR || c.v_samp < 1 || c.v_samp > MAX_SAMP_FACTOR)
      return std::nullopt;
  }
  return read;
}

// A scan header libjpeg accepts, its components found among the frame's as libjpeg finds
// them: by id, among the first four, each only once for a place in the scan.
std::optional<JpegScanHeader> read_scan(const FrameRead& frame,
                                        std::span<const std::uint8_t> body) {
  if (body.empty()) return std::nullopt;
  const int count = body[0];
  if (count < 1 || count > MAX_COMPS_IN_SCAN || body.size() != 4 + std::size_t(count) * 2)
    return std::nullopt;
  JpegScanHeader scan;
  scan.component_count = count;
  std::array<bool, MAX_COMPS_IN_SCAN> placed{};
  for (int i = 0; i < count; ++i) {
    const int id = body[1 + i * 2];
    int found = -1;
    for (int c = 0; c < std::min(frame.frame.component_count, MAX_COMPS_IN_SCAN); ++c) {
      if (id == frame.ids[c] && !placed[c]) {
        found = c;
        break;
      }
    }
    if (found < 0) return std::nullopt;
    scan.components[i] = found;
    placed[i] = true;
  }
  const std::uint8_t* tail = &body[1 + count * 2];
  scan.ss = tail[0];
  scan.se = tail[1];
  scan.ah = tail[2] >> 4;
  scan.al = tail[2] & 15;
  return scan;
}

bool is_frame_decoded(int marker) {
  return marker == kSof0 || marker == kSof1 || marker == kSof2 || marker == kSof9 ||
         marker == kSof10;
}

// Segments libjpeg reads by their length and goes on from.
bool is_passed_over(int marker) {
  return marker == kDht || marker == kDac || marker == kDqt || marker == kDri || marker == kDnl ||
         marker == JPEG_COM || (marker >= JPEG_APP0 && marker <= JPEG_APP0 + 15);
}

// Markers without a segment that libjpeg passes over: restarts, and codes below the frames'
// (TEM; the others a resynchronising decoder searches past).
bool is_searched_past(int marker) {
  return marker < kSof0 || (marker >= JPEG_RST0 && marker <= JPEG_RST0 + 7);
}

}  // namespace

JpegStreamCheck check_jpeg_stream(std::span<const std::uint8_t> data) {
  JpegStreamCheck check;
  MarkerReader reader(data);
  if (!reader.starts_an_image()) return check;
  std::optional<FrameRead> frame;
  ScanWork work;
  bool one_pass = false;  // a frame whose first scan holds it whole: libjpeg reads no other
  // Every other marker is one libjpeg fails at (another start of image, the frame of a
  // process it does not decode, an unknown code), or the end of the image.
  while (const auto marker = reader.next_marker()) {
    if (is_searched_past(*marker)) continue;
    if (is_passed_over(*marker)) {
      if (!reader.segment()) return check;
      continue;
    }
    if (is_frame_decoded(*marker) && !frame) {
      const auto body = reader.segment();
      if (!body || !(frame = read_frame(*marker, *body))) return check;
      work = ScanWork(frame->frame);
      continue;
    }
    if (*marker != kSos || !frame || one_pass) return check;
    const auto body = reader.segment();
    const auto scan = body ? read_scan(*frame, *body) : std::nullopt;
    if (!scan) return check;
    if (check.scans == 0) {
      one_pass = !frame->frame.progressive && scan->component_count == frame->frame.component_count;
      check.held_bytes = whole_frame_bytes(frame->frame, !one_pass);
    }
    if (auto admitted = work.admit(*scan); !admitted) {
      check.refusal = std::move(admitted).error();
      return check;
    }
    ++check.scans;
  }
  return check;
}

}  // namespace varaza::imaging
