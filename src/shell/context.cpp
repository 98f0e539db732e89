/*
 * Parses version text, looks page files up and decompresses them. The asset table is scanned in
 * order, so the first entry with an equal key wins, and decompress sizes its buffer from the
 * recorded plain size.
 */
#include "shell/context.hpp"

#include <brotli/decode.h>

#include <charconv>

namespace varaza::shell {

std::string SemanticVersion::text() const {
  return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
}

std::optional<SemanticVersion> parse_semantic_version(std::string_view text) {
  SemanticVersion version;
  unsigned* parts[] = {&version.major, &version.minor, &version.patch};
  const char* at = text.data();
  const char* end = text.data() + text.size();
  for (std::size_t i = 0; i < 3; ++i) {
    if (i > 0) {
      if (at == end || *at != '.') return std::nullopt;
      ++at;
    }
    // A leading zero is allowed only for zero itself.
    if (at != end && *at == '0' && at + 1 != end && *(at + 1) >= '0' && *(at + 1) <= '9') {
      return std::nullopt;
    }
    const auto [next, error] = std::from_chars(at, end, *parts[i]);
    if (error != std::errc() || next == at) return std::nullopt;
    at = next;
  }
  if (at != end) return std::nullopt;
  return version;
}

const AssetEntry* AssetTable::find(std::string_view key) const {
  for (const AssetEntry& entry : entries) {
    if (entry.key == key) return &entry;
  }
  return nullptr;
}

std::optional<std::string> decompress(const AssetEntry& entry) {
  std::string plain(entry.plain_size, '\0');
  std::size_t size = plain.size();
  const auto result = BrotliDecoderDecompress(entry.stored.size(), entry.stored.data(), &size,
                                              reinterpret_cast<uint8_t*>(plain.data()));
  // Output that stops short of the recorded size counts as a failure too, not only a decoder
  // error.
  if (result != BROTLI_DECODER_RESULT_SUCCESS || size != entry.plain_size) return std::nullopt;
  return plain;
}

}  // namespace varaza::shell
