#pragma once
// The memory libwebp takes for the Huffman tables a lossless (VP8L) stream's header names,
// told before libwebp builds them. The header may name a group of five codes per 4 x 4
// block of the image, up to 65,536 groups, each a few bits in the file, and libwebp builds
// every group's tables (12 to 20 KB) before it decodes a pixel: a 1024 x 1024 picture's
// header of a few hundred kilobytes can take a gigabyte. libwebp offers no bound of its own,
// so the header's small images (those of its transforms, then the one naming each block's
// group) are read here as libwebp reads them, their symbols parsed but not kept.
#include <cstdint>
#include <optional>
#include <span>

namespace varaza::imaging {

// At least what libwebp allocates for the groups of the VP8L stream `stream` (its frame's
// data, from the signature byte on): their tables and their records. None when the header
// cannot be read through, which libwebp refuses as well.
std::optional<std::uint64_t> vp8l_huffman_table_bytes(std::span<const std::uint8_t> stream);

}  // namespace varaza::imaging
