#include "imaging/jpeg_scans.hpp"

#include <algorithm>
#include <cstdio>

namespace varaza::imaging {
namespace {

// What decoding a scan costs in each block of its components, in quarters of a nanosecond
// (measured on libjpeg-turbo 2.1 with blocks that carry nothing, where a file's scans cost
// the most for their bytes). Every scan visits every block, even where a run of empty blocks
// carries no bits. A refinement of AC coefficients also reads the block's coefficients
// (those of its band, Huffman-coded; arithmetic-coded, every one up to Se, looking for the
// last one already set, and decoding a decision for each: 1.7 ns alone, more beside the
// fit's work on the photo), so it costs twice the visit and more for each of them.
constexpr std::uint64_t kVisit = 96;
constexpr std::uint64_t kFirstCoefficient = 2;
constexpr std::uint64_t kRefinementVisit = 96;
constexpr std::uint64_t kHuffmanRefinement = 4;
constexpr std::uint64_t kArithmeticRefinement = 9;

std::uint64_t block_cost(const JpegFrame& frame, const JpegScanHeader& scan) {
  // A sequential scan decodes whole blocks, whatever its header says of a band.
  if (!frame.progressive) return kVisit + DCTSIZE2 * kFirstCoefficient;
  if (scan.ss == 0) return kVisit;  // the DC coefficient alone
  const auto band = static_cast<std::uint64_t>(scan.se - scan.ss + 1);
  if (scan.ah == 0) return kVisit + band * kFirstCoefficient;
  return kVisit + kRefinementVisit +
         (frame.arithmetic ? static_cast<std::uint64_t>(scan.se) * kArithmeticRefinement
                           : band * kHuffmanRefinement);
}

// libjpeg's own progression of a component (cjpeg's and jpegtran's, the luma's and a grey
// picture's): the DC coefficients at a point transform of 1, the AC in two bands at 2, then
// one refinement of each.
constexpr JpegScanHeader kSimpleProgression[] = {
    {1, {0}, 0, 0, 0, 1},  {1, {0}, 1, 5, 0, 2}, {1, {0}, 6, 63, 0, 2},
    {1, {0}, 1, 63, 2, 1}, {1, {0}, 0, 0, 1, 0}, {1, {0}, 1, 63, 1, 0},
};
// A component's scans may cost twice that: room for any progression an encoder writes (the
// AC in eight bands at a point transform of 3, then three refinements, takes 93 % of it
// Huffman-coded, 88 % arithmetic-coded), and for a point transform of up to 5 (4
// arithmetic-coded). The format allows 13, but past this a file only costs time: libjpeg
// accepts a first scan of a coefficient again once it is complete.
constexpr std::uint64_t kProgressionsAllowed = 2;

std::uint64_t blocks_across(std::uint32_t pixels, int samp, int most_samp) {
  return (std::uint64_t{pixels} * samp + std::uint64_t(most_samp) * DCTSIZE - 1) /
         (std::uint64_t(most_samp) * DCTSIZE);
}

struct Blocks {
  std::uint64_t across = 0;
  std::uint64_t down = 0;
};

// A component's blocks as libjpeg counts them; `padded` to whole MCUs of an interleaved scan.
Blocks blocks_of(const JpegFrame& frame, int component, bool padded) {
  int most_h = 1;
  int most_v = 1;
  for (int i = 0; i < frame.component_count; ++i) {
    most_h = std::max(most_h, frame.components[i].h_samp);
    most_v = std::max(most_v, frame.components[i].v_samp);
  }
  const JpegFrame::Component& c = frame.components[component];
  if (padded) {
    return {blocks_across(frame.width, 1, most_h) * c.h_samp,
            blocks_across(frame.height, 1, most_v) * c.v_samp};
  }
  return {blocks_across(frame.width, c.h_samp, most_h),
          blocks_across(frame.height, c.v_samp, most_v)};
}

std::string refusal(const char* format, int a, int b, int c = 0, int d = 0) {
  char text[JMSG_LENGTH_MAX];
  std::snprintf(text, sizeof text, format, a, b, c, d);
  return text;
}

}  // namespace

JpegFrame frame_of(const jpeg_decompress_struct& info) {
  JpegFrame frame;
  frame.width = info.image_width;
  frame.height = info.image_height;
  frame.progressive = info.progressive_mode != 0;
  frame.arithmetic = info.arith_code != 0;
  frame.component_count = std::min(info.num_components, MAX_COMPONENTS);
  for (int i = 0; i < frame.component_count; ++i) {
    frame.components[i] = {info.comp_info[i].h_samp_factor, info.comp_info[i].v_samp_factor};
  }
  return frame;
}

JpegScanHeader scan_of(const jpeg_decompress_struct& info) {
  JpegScanHeader scan{info.comps_in_scan, {}, info.Ss, info.Se, info.Ah, info.Al};
  for (int i = 0; i < info.comps_in_scan; ++i) {
    scan.components[i] = info.cur_comp_info[i]->component_index;
  }
  return scan;
}

std::uint64_t whole_frame_bytes(const JpegFrame& frame, bool multiple_scans) {
  if (!multiple_scans) return 0;
  std::uint64_t bytes = 0;
  for (int i = 0; i < frame.component_count; ++i) {
    const Blocks blocks = blocks_of(frame, i, false);
    const JpegFrame::Component& c = frame.components[i];
    const auto round_up = [](std::uint64_t count, int multiple) {
      return (count + multiple - 1) / multiple * multiple;
    };
    bytes += round_up(blocks.across, c.h_samp) * round_up(blocks.down, c.v_samp) * sizeof(JBLOCK);
  }
  return bytes;
}

ScanWork::ScanWork(const JpegFrame& frame) : frame_(frame) {
  JpegFrame progressive = frame;
  progressive.progressive = true;
  std::uint64_t per_block = 0;
  for (const JpegScanHeader& scan : kSimpleProgression) per_block += block_cost(progressive, scan);
  for (int i = 0; i < frame.component_count; ++i) {
    // Whole MCUs, which its interleaved scans visit.
    const Blocks blocks = blocks_of(frame, i, frame.component_count > 1);
    budget_[i] = blocks.across * blocks.down * per_block * kProgressionsAllowed;
    coefficient_bits_[i].fill(-1);
  }
}

Expected<void, std::string> ScanWork::admit(const JpegScanHeader& scan) {
  if (auto followed = follow_progression(scan); !followed) return followed;
  const std::uint64_t cost = block_cost(frame_, scan);
  for (int i = 0; i < scan.component_count; ++i) {
    const int component = scan.components[i];
    const Blocks blocks = blocks_of(frame_, component, scan.component_count > 1);
    spent_[component] += blocks.across * blocks.down * cost;
    if (spent_[component] > budget_[component]) {
      return unexpected(std::string(
          "the JPEG file's scans decode its coefficients more often than any progressive "
          "photo needs"));
    }
  }
  return {};
}

// As libjpeg checks a progressive scan as it begins: parameters it cannot decode are an
// error; a scan that refines coefficients not sent at the precision it assumes is a warning
// to libjpeg, but then the file's scans do not make one progression, and repeating them would
// cost a pass over the image each.
Expected<void, std::string> ScanWork::follow_progression(const JpegScanHeader& scan) {
  if (!frame_.progressive) return {};
  const bool dc = scan.ss == 0;
  const bool valid =
      (dc ? scan.se == 0 : scan.ss <= scan.se && scan.se < DCTSIZE2 && scan.component_count == 1) &&
      (scan.ah == 0 || scan.al == scan.ah - 1) && scan.al <= 13;
  if (!valid) {
    return unexpected(refusal("Invalid progressive parameters Ss=%d Se=%d Ah=%d Al=%d", scan.ss,
                              scan.se, scan.ah, scan.al));
  }
  for (int i = 0; i < scan.component_count; ++i) {
    const int component = scan.components[i];
    std::array<int, DCTSIZE2>& bits = coefficient_bits_[component];
    const auto bogus = [&](int coefficient) {
      return unexpected(refusal("Inconsistent progression sequence for component %d coefficient %d",
                                component, coefficient));
    };
    if (!dc && bits[0] < 0) return bogus(0);  // AC before any DC
    for (int k = scan.ss; k <= scan.se; ++k) {
      if (scan.ah != std::max(bits[k], 0)) return bogus(k);
      bits[k] = scan.al;
    }
  }
  return {};
}

}  // namespace varaza::imaging
