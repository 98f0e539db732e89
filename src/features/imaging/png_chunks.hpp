#pragma once
// A PNG file as its decoder is given it: the file less the ancillary chunks the pixels have
// no use for, which are passed over unread (of the first EXIF block only its start is read,
// for the orientation), and refused at the header of a critical chunk the decoder does not
// know or of one longer than its kind can be. libpng would read each of those chunks to its
// end to check it, so that a chunk of gigabytes, a few kilobytes on disk as a sparse file,
// would cost seconds for an image of a few pixels, or for a file that cannot be read at all.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "result/expected.hpp"
#include "imaging/byte_source.hpp"

namespace varaza::imaging {

class PngChunks {
 public:
  explicit PngChunks(const ByteSource& source) : source_(source), input_(source) {}

  // The next `length` bytes the decoder is to see. The error is the I/O error's text, or
  // says that the file ends first or names the critical chunk it reached that cannot be read.
  Expected<void, std::string> read(std::uint8_t* out, std::size_t length);

  // The first kExifBytesKept bytes, at most, of the first eXIf chunk passed so far.
  const std::vector<std::uint8_t>& exif() const { return exif_; }

 private:
  // Passes over the chunks at the read position the decoder is not given, up to one it is.
  Expected<void, std::string> next_chunk();
  Expected<void, std::string> read_from_file(std::uint8_t* out, std::size_t length);
  // Keeps the start of the eXIf chunk whose data begins at the read position.
  Expected<void, std::string> keep_exif(std::uint32_t length);

  const ByteSource& source_;
  SequentialReader input_;
  std::uint8_t header_[8] = {};  // the current chunk's length and type
  std::size_t header_left_ = 0;  // of them, not yet given
  std::uint64_t data_left_ = 8;  // of the current chunk's data and CRC; first the signature
  bool exif_seen_ = false;
  std::vector<std::uint8_t> exif_;
};

}  // namespace varaza::imaging
