#include "imaging/jpeg_scans.hpp"

namespace varaza::imaging {
namespace {

// Decoding a scan visits every block of its components, and within each block every
// coefficient of the scan's band (Ss to Se), even where a run of empty blocks carries no
// bits: a refinement scan still looks at each coefficient to refine those already set. A
// visit costs about what 32 coefficients do (measured on libjpeg-turbo: a scan of one
// coefficient costs about half as much as one of 63), so a DC scan is no free pass.
constexpr std::uint64_t kBlockVisit = 32;
constexpr std::uint64_t kCoefficients = DCTSIZE2;

// A progression sends each coefficient in one first scan, then refines it a bit at a time,
// one scan per bit of its point transform; DC and AC coefficients go in scans of their own.
// Encoders use a point transform of at most 2 (libjpeg's simple progression, which cjpeg and
// jpegtran write) or 3 (the most a scan optimiser tries), so five passes over every block (a
// first one and four refinements, each a DC scan and an AC scan of the 63 others) carry any
// of them, with room for bands split over several scans: the simple progression costs about
// half of it. The format would allow 13 refinements, but nothing writes them, and past five
// passes a file only costs time: libjpeg accepts a first scan of a coefficient again once it
// is complete.
constexpr std::uint64_t kPasses = 5;
constexpr std::uint64_t kPassCost = 2 * kBlockVisit + kCoefficients;

std::uint64_t blocks_of(const jpeg_component_info& component) {
  return std::uint64_t{component.width_in_blocks} * component.height_in_blocks;
}

}  // namespace

ScanWork::ScanWork(const jpeg_decompress_struct& info) {
  for (int i = 0; i < info.num_components; ++i) {
    budget_ += blocks_of(info.comp_info[i]) * kPasses * kPassCost;
  }
}

bool ScanWork::admit(const jpeg_decompress_struct& info) {
  if (info.input_scan_number != scan_) {
    scan_ = info.input_scan_number;
    // A sequential scan decodes whole blocks, whatever its header says of a band.
    const int first = info.progressive_mode ? info.Ss : 0;
    const int last = info.progressive_mode ? info.Se : DCTSIZE2 - 1;
    const std::uint64_t band = kBlockVisit + (last >= first ? last - first + 1 : 0);
    for (int i = 0; i < info.comps_in_scan; ++i) spent_ += blocks_of(*info.cur_comp_info[i]) * band;
  }
  return spent_ <= budget_;
}

}  // namespace varaza::imaging
