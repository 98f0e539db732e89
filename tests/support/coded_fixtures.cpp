/*
 * Compresses a test body in one call per codec, choosing zlib, Brotli or zstd by the
 * Content-Encoding token given to encode, and also builds a fixed, poorly compressible byte
 * string. Each coder sizes its output to its library's worst-case bound, so a single call holds
 * all the output, then trims to the bytes actually made. A failing library call or an unknown
 * coding throws.
 */
#include "support/coded_fixtures.hpp"

#include <brotli/encode.h>
#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <random>
#include <stdexcept>

namespace varaza::testing {
namespace {

std::string zlib_coded(std::string_view bytes, int window_bits) {
  z_stream stream{};
  // The window bits choose the wrapper: MAX_WBITS (15) gives the zlib format, and MAX_WBITS + 16
  // (31) gives a gzip header and trailer around the same deflate data.
  if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, window_bits, 8, Z_DEFAULT_STRATEGY) !=
      Z_OK) {
    throw std::runtime_error("deflateInit2 failed");
  }
  // deflateBound is the worst case for these settings, so one Z_FINISH call can take all input;
  // anything but Z_STREAM_END is then a failure.
  std::string out(deflateBound(&stream, bytes.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int status = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  // deflateEnd comes before the status check so that the stream is released on the throwing path
  // too.
  deflateEnd(&stream);
  if (status != Z_STREAM_END) throw std::runtime_error("deflate did not finish");
  return out;
}

std::string brotli_coded(std::string_view bytes) {
  std::string out(BrotliEncoderMaxCompressedSize(bytes.size()), '\0');
  // size goes in as the buffer's capacity and comes back as the coded length.
  std::size_t size = out.size();
  if (!BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                             bytes.size(), reinterpret_cast<const std::uint8_t*>(bytes.data()),
                             &size, reinterpret_cast<std::uint8_t*>(out.data()))) {
    throw std::runtime_error("BrotliEncoderCompress failed");
  }
  out.resize(size);
  return out;
}

std::string zstd_coded(std::string_view bytes) {
  std::string out(ZSTD_compressBound(bytes.size()), '\0');
  const std::size_t size = ZSTD_compress(out.data(), out.size(), bytes.data(), bytes.size(), 3);
  if (ZSTD_isError(size)) throw std::runtime_error("ZSTD_compress failed");
  out.resize(size);
  return out;
}

}  // namespace

std::string encode(std::string_view coding, std::string_view bytes) {
  if (coding == "gzip") return zlib_coded(bytes, MAX_WBITS + 16);
  if (coding == "deflate") return zlib_coded(bytes, MAX_WBITS);
  if (coding == "br") return brotli_coded(bytes);
  if (coding == "zstd") return zstd_coded(bytes);
  throw std::invalid_argument("no such coding: " + std::string(coding));
}

std::string shuffled_bytes(std::size_t size) {
  std::string bytes(size, '\0');
  // Values repeat in rising order before the shuffle: for size 1000, 0 through 231 appear four
  // times and 232 through 255 three times; below 256, some values never appear.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i % 256);
  // The fixed seed makes the order the same on every run with one standard library.
  std::shuffle(bytes.begin(), bytes.end(), std::mt19937(49));
  return bytes;
}

}  // namespace varaza::testing
