#pragma once
// Reading a whole photo or logo file into memory.
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "imaging/image_format.hpp"
#include "result/expected.hpp"
#include "text/file_name.hpp"

namespace varaza::imaging {

// The largest logo file read (the watermark's and the studio logo's): the memory one
// decoded image may take, which no larger file could decode within.
inline constexpr std::uint64_t kLogoFileSizeLimit = kDecodedSizeLimit;

// The bytes of the file at `path`, at most `max_bytes` of them, in a vector or (for bytes
// that go on as a request's content, without a copy) a std::string. Anything but a regular
// file is refused at once: a FIFO would block the read for ever and a device may never
// end (a folder goes on to the read, which reports the is-a-directory error). The error
// is the I/O error's text, or says which of these refused the file.
template <class Bytes = std::vector<std::uint8_t>>
Expected<Bytes, std::string> read_file(
    const FilePath& path, std::uint64_t max_bytes = std::numeric_limits<std::uint64_t>::max());

extern template Expected<std::vector<std::uint8_t>, std::string> read_file(const FilePath&,
                                                                           std::uint64_t);
extern template Expected<std::string, std::string> read_file(const FilePath&, std::uint64_t);

}  // namespace varaza::imaging
