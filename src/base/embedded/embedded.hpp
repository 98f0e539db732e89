#pragma once
// Access to files linked into the binary by varaza_embed() (cmake/embed.cmake).
#include <cstddef>
#include <cstdint>
#include <span>

#define VARAZA_DECLARE_EMBEDDED(symbol)                              \
  extern "C" const unsigned char symbol##_data[];                    \
  extern "C" const std::uint64_t symbol##_size;                      \
  inline std::span<const unsigned char> symbol##_bytes() {           \
    return {symbol##_data, static_cast<std::size_t>(symbol##_size)}; \
  }
