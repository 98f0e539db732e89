#pragma once
// A TIFF's JPEG strips and tiles held to the JPEG reader's limits: each is a JPEG stream of
// its own, which libtiff's codec hands to a libjpeg it gives no hook into, so each is
// checked on its markers (jpeg_stream.hpp) before the codec is handed it.
#include <cstdint>
#include <span>
#include <string>

#include "result/expected.hpp"
#include "imaging/tiff_file.hpp"

namespace varaza::imaging {

// The coefficients libjpeg would hold of `piece` count as a JPEG file's do; past the
// budget, refused with the text of the image the piece belongs to, as are scans past what a
// progression needs or out of its order.
Expected<void, std::string> admit_jpeg_piece(std::span<const std::uint8_t> piece,
                                             const TiffHeader& header);

// The same of the first strip or tile as far as its first 64 KiB go (its frame's header
// comes early), read as the file opens: a frame past the budget is refused before anything
// is allocated for the image.
Expected<void, std::string> admit_first_jpeg_piece(const TiffFile& file);

}  // namespace varaza::imaging
