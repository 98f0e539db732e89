#pragma once
// The bytes of a photo or logo as the decoders read them: from memory, or from an open
// file read only where a decoder asks, so that a refused or huge file costs no more than
// the bytes actually decoded.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "file/unique_fd.hpp"
#include "result/expected.hpp"
#include "text/file_name.hpp"

namespace varaza::imaging {

class ByteSource {
 public:
  // The bytes in memory, which must outlive the source.
  static ByteSource of(std::span<const std::uint8_t> bytes);
  // The file at `path`, kept open. The error is the I/O error's text.
  static Expected<ByteSource, std::string> open(const FilePath& path);

  std::uint64_t size() const { return size_; }
  // The whole content, when it is in memory.
  std::optional<std::span<const std::uint8_t>> memory() const;

  // Fills `out` from `offset` on; fewer bytes only where the source ends. The error is
  // the I/O error's text.
  Expected<std::size_t, std::string> read_at(std::uint64_t offset,
                                             std::span<std::uint8_t> out) const;

 private:
  ByteSource() = default;

  std::span<const std::uint8_t> memory_;
  UniqueFd fd_;
  std::uint64_t size_ = 0;
};

// Reads a ByteSource front to back through a buffer, for decoders that pull their input
// in small pieces.
class SequentialReader {
 public:
  explicit SequentialReader(const ByteSource& source);

  // The next bytes, at most `wanted` of them; empty at the end. Valid until the next call.
  Expected<std::span<const std::uint8_t>, std::string> next(std::size_t wanted);
  std::uint64_t position() const { return position_; }
  void skip(std::uint64_t count);

 private:
  static constexpr std::size_t kBufferSize = 1 << 16;

  const ByteSource& source_;
  std::unique_ptr<std::uint8_t[]> buffer_;
  std::size_t buffered_ = 0;  // valid bytes in buffer_
  std::size_t used_ = 0;      // of them, already handed out
  std::uint64_t position_ = 0;
};

}  // namespace varaza::imaging
