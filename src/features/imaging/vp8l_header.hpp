#pragma once
// What libwebp builds for the Huffman groups a lossless image stream's header names, told
// before libwebp builds them: a lossless (VP8L) frame's, and a lossy frame's alpha when
// compressed losslessly (ALPH), which is the same stream without a header of its own. The
// header may name a group of five codes per 4 x 4 block of the image, up to 65,536 groups,
// each a few bits in the file, and libwebp reads every group up to the highest index named
// and builds their tables (12 to 20 KB each) before it decodes a pixel: a 1024 x 1024
// picture's header of a few hundred kilobytes can take a gigabyte, or seconds where its
// pixels take milliseconds. libwebp offers no bound of its own, so the header's small images
// (those of its transforms, then the one naming each block's group) are read here as libwebp
// reads them, their symbols parsed but not kept. The figures follow libwebp 1.2.4, Debian
// 12's; the tests measure them against the library.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace varaza::imaging {

struct Vp8lGroups {
  std::uint64_t in_stream = 1;  // every group up to the highest index named, each read
  std::uint64_t named = 1;      // the distinct ones the picture's blocks name
  std::uint64_t built = 1;      // those libwebp builds tables for
  int cache_bits = 0;           // of the colour cache, which widens the green code

  // At least what libwebp allocates for the groups: their tables and their records.
  std::uint64_t table_bytes() const;
  // The work of reading and building them, in table entries: every symbol of each group
  // read, at most every entry of each built group's tables filled.
  std::uint64_t work() const;
};
// Of a stream with no groups to build: raw alpha, or a header libwebp will refuse.
inline constexpr Vp8lGroups kNoGroups{.in_stream = 0, .named = 0, .built = 0};

// The groups of the VP8L stream `stream` (a frame's data, from the signature byte on).
// None when the header cannot be read through, which libwebp refuses as well.
std::optional<Vp8lGroups> vp8l_frame_groups(std::span<const std::uint8_t> stream);
// The groups of the ALPH chunk's data `alpha` of a `width` x `height` frame: none of them
// when it is not compressed losslessly, none at all when it cannot be read through.
std::optional<Vp8lGroups> vp8l_alpha_groups(std::span<const std::uint8_t> alpha,
                                            std::uint32_t width, std::uint32_t height);

// The refusal of groups whose work passes what a picture of `pixels` pixels can use: room
// for what encoders write (a few hundred groups on a small picture, a few dozen on a large
// one), not for thousands of groups a picture of a few pixels a group cannot need.
std::optional<std::string> groups_past_their_pixels(const Vp8lGroups& groups, std::uint64_t pixels);

}  // namespace varaza::imaging
