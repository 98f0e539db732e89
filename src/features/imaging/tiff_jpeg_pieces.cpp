/*
 * Holds a TIFF's JPEG strips and tiles to the JPEG limits before libtiff's codec sees them.
 * admit_jpeg_piece runs check_jpeg_stream on a piece's bytes, then the working-size check on the
 * bytes it would hold. admit_first_jpeg_piece applies the same check to the head of piece 0.
 */
#include "imaging/tiff_jpeg_pieces.hpp"

#include <algorithm>
#include <vector>

#include "imaging/image_format.hpp"
#include "imaging/jpeg_stream.hpp"

namespace varaza::imaging {

Expected<void, std::string> admit_jpeg_piece(std::span<const std::uint8_t> piece,
                                             const TiffHeader& header) {
  JpegStreamCheck check = check_jpeg_stream(piece);
  // The size check runs before the stream's own refusal, so a piece that fails both reports the
  // size error.
  if (auto fits = check_working_size(header.width, header.height, check.held_bytes); !fits)
    return fits;
  if (!check.refusal.empty()) return unexpected(std::move(check.refusal));
  return {};
}

Expected<void, std::string> admit_first_jpeg_piece(const TiffFile& file) {
  constexpr std::uint64_t kHeadBytes = 64 << 10;
  int offset_error = 0;
  int length_error = 0;
  const std::uint64_t offset = TIFFGetStrileOffsetWithErr(file.tiff(), 0, &offset_error);
  const std::uint64_t length = TIFFGetStrileByteCountWithErr(file.tiff(), 0, &length_error);
  // A piece whose place cannot be read is refused when it is decoded.
  if (offset_error || length_error || file.failed()) return {};
  // At most 64 KiB is read, and a shorter read is checked on only the bytes that arrived.
  std::vector<std::uint8_t> head(std::min(length, kHeadBytes));
  auto read = file.source().read_at(offset, head);
  if (!read) return {};
  head.resize(*read);
  return admit_jpeg_piece(head, file.header());
}

}  // namespace varaza::imaging
