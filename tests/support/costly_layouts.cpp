#include "support/costly_layouts.hpp"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

#include <jpeglib.h>
#include <webp/decode.h>
#include <webp/encode.h>

namespace varaza::testing {
namespace {

constexpr std::uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::size_t kPngDataChunk = 1 << 15;  // the size encoders commonly split image data at

void put_big32(Bytes& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(std::uint8_t(value >> shift));
}

// A chunk's length and type; its data and CRC follow.
void put_chunk_head(Bytes& out, std::uint32_t length, const char* type) {
  put_big32(out, length);
  out.insert(out.end(), type, type + 4);
}

void put_chunk(Bytes& out, const char* type, const Bytes& data) {
  put_chunk_head(out, static_cast<std::uint32_t>(data.size()), type);
  out.insert(out.end(), data.begin(), data.end());
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
  put_big32(out, crc32(crc, data.data(), static_cast<uInt>(data.size())));
}

Bytes png_header(std::uint32_t width, std::uint32_t height, std::uint8_t colour_type) {
  Bytes out(std::begin(kPngSignature), std::end(kPngSignature));
  Bytes header;
  put_big32(header, width);
  put_big32(header, height);
  header.insert(header.end(), {8, colour_type, 0, 0, 0});  // 8 bits, deflate, no interlace
  put_chunk(out, "IHDR", header);
  return out;
}

// Rows of 8-bit samples, each behind its filter byte (none), as a PNG's stream holds them.
Bytes unfiltered_rows(const std::uint8_t* samples, std::size_t row_bytes, std::uint32_t rows) {
  Bytes out;
  for (std::uint32_t y = 0; y < rows; ++y, samples += row_bytes) {
    out.push_back(0);
    out.insert(out.end(), samples, samples + row_bytes);
  }
  return out;
}

class Deflater {
 public:
  Deflater() {
    if (deflateInit(&stream_, Z_BEST_COMPRESSION) != Z_OK) throw std::runtime_error("deflate");
  }
  ~Deflater() { deflateEnd(&stream_); }
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;

  void add(const std::uint8_t* bytes, std::size_t size, int flush) {
    stream_.next_in = const_cast<Bytef*>(bytes);
    stream_.avail_in = static_cast<uInt>(size);
    std::uint8_t piece[1 << 16];
    do {
      stream_.next_out = piece;
      stream_.avail_out = sizeof piece;
      if (deflate(&stream_, flush) == Z_STREAM_ERROR) throw std::runtime_error("deflate");
      out_.insert(out_.end(), piece, piece + (sizeof piece - stream_.avail_out));
    } while (stream_.avail_out == 0 || stream_.avail_in > 0);
  }
  const Bytes& out() const { return out_; }

 private:
  z_stream stream_{};
  Bytes out_;
};

// The stream in image data chunks of kPngDataChunk, the first `kept` bytes of it only.
void put_data_chunks(Bytes& out, const Bytes& stream, std::size_t kept) {
  for (std::size_t at = 0; at < stream.size(); at += kPngDataChunk) {
    const std::size_t length = std::min(kPngDataChunk, stream.size() - at);
    if (at + length > kept) {
      put_chunk_head(out, static_cast<std::uint32_t>(length), "IDAT");
      out.insert(out.end(), stream.begin() + at, stream.begin() + kept);
      return;
    }
    put_chunk(out, "IDAT", Bytes(stream.begin() + at, stream.begin() + at + length));
  }
  put_chunk(out, "IEND", {});
}

// The CRC of a chunk of `type` whose data is `head` then zeros up to `length` bytes.
std::uint32_t crc_of_zero_padded(const char* type, const Bytes& head, std::uint32_t length) {
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
  crc = crc32(crc, head.data(), static_cast<uInt>(head.size()));
  static const std::vector<std::uint8_t> zeros(1 << 20);
  for (std::uint64_t left = length - head.size(); left > 0;) {
    const auto piece = static_cast<uInt>(std::min<std::uint64_t>(left, zeros.size()));
    crc = crc32(crc, zeros.data(), piece);
    left -= piece;
  }
  return static_cast<std::uint32_t>(crc);
}

}  // namespace

Bytes png_with_long_stream(const imaging::RgbaImage& image, std::uint64_t zeros,
                           std::optional<std::size_t> cut_after_rows) {
  Bytes out = png_header(image.width, image.height, 6);  // RGBA
  Deflater deflater;
  const Bytes rows = unfiltered_rows(image.pixels.data(), image.row_bytes(), image.height);
  deflater.add(rows.data(), rows.size(), Z_FULL_FLUSH);  // the rows end on a byte of their own
  const std::size_t rows_end = deflater.out().size();
  static const std::vector<std::uint8_t> block(1 << 20);
  for (std::uint64_t left = zeros; left > 0;) {
    const std::size_t piece = std::min<std::uint64_t>(left, block.size());
    deflater.add(block.data(), piece, Z_NO_FLUSH);
    left -= piece;
  }
  deflater.add(nullptr, 0, Z_FINISH);
  const Bytes& stream = deflater.out();
  put_data_chunks(
      out, stream,
      cut_after_rows ? std::min(stream.size(), rows_end + *cut_after_rows) : stream.size());
  return out;
}

Bytes jpeg_with_repeated_scan(std::uint32_t width, std::uint32_t height, int scans) {
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = width;
  info.image_height = height;
  info.input_components = 1;
  info.in_color_space = JCS_GRAYSCALE;
  jpeg_set_defaults(&info);
  // The DC coefficients, then all the others: the least a progressive file can be.
  static const jpeg_scan_info script[] = {{1, {0}, 0, 0, 0, 0}, {1, {0}, 1, 63, 0, 0}};
  info.scan_info = script;
  info.num_scans = 2;
  jpeg_start_compress(&info, TRUE);
  const Bytes row(width, 128);
  while (info.next_scanline < info.image_height) {
    auto pointer = const_cast<JSAMPROW>(row.data());
    jpeg_write_scanlines(&info, &pointer, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  const Bytes file(buffer, buffer + size);
  std::free(buffer);
  // In entropy-coded data a 0xFF byte is always followed by 0 or a restart marker, so the
  // last 0xFF 0xDA is the last scan's header. The file ends with the end-of-image marker.
  std::size_t last_scan = file.size() - 2;
  while (!(file[last_scan] == 0xFF && file[last_scan + 1] == 0xDA)) --last_scan;
  Bytes out(file.begin(), file.end() - 2);
  for (int scan = 2; scan < scans; ++scan)
    out.insert(out.end(), file.begin() + last_scan, file.end() - 2);
  out.insert(out.end(), file.end() - 2, file.end());
  return out;
}

void write_png_with_exif_chunks(const std::string& path, std::uint32_t length, int count,
                                std::uint16_t orientation) {
  constexpr std::uint32_t kWidth = 64, kHeight = 48;
  std::ofstream file(path, std::ios::binary);
  const auto write = [&](const Bytes& bytes) {
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  };
  write(png_header(kWidth, kHeight, 0));  // grey
  const Bytes exif = exif_with_orientation(orientation);
  const std::uint32_t crc = crc_of_zero_padded("eXIf", exif, length);
  for (int i = 0; i < count; ++i) {
    Bytes head;
    put_chunk_head(head, length, "eXIf");
    head.insert(head.end(), exif.begin(), exif.end());
    write(head);
    file.seekp(static_cast<std::streamoff>(length - exif.size()), std::ios::cur);
    Bytes tail;
    put_big32(tail, crc);
    write(tail);
  }
  const Bytes grey(std::size_t{kWidth} * kHeight, 90);
  Deflater deflater;
  const Bytes rows = unfiltered_rows(grey.data(), kWidth, kHeight);
  deflater.add(rows.data(), rows.size(), Z_FINISH);
  Bytes rest;
  put_data_chunks(rest, deflater.out(), deflater.out().size());
  write(rest);
  if (!file) throw std::runtime_error("cannot write " + path);
}

// WebP

namespace {

void put_little(Bytes& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(std::uint8_t(value >> (8 * i)));
}

std::uint64_t declared_length(const WebpChunk& chunk) {
  return std::max<std::uint64_t>(chunk.length, chunk.data.size());
}

// The RIFF file of `chunks` as runs of bytes (`put`) and of zeros (`skip`).
void emit_webp(const std::vector<WebpChunk>& chunks, std::optional<std::uint32_t> riff_size,
               const std::function<void(const Bytes&)>& put,
               const std::function<void(std::uint64_t)>& skip) {
  std::uint64_t size = 4;
  for (const WebpChunk& chunk : chunks) size += 8 + (declared_length(chunk) + 1) / 2 * 2;
  Bytes header = {'R', 'I', 'F', 'F'};
  put_little(header, riff_size.value_or(static_cast<std::uint32_t>(size)), 4);
  header.insert(header.end(), {'W', 'E', 'B', 'P'});
  put(header);
  for (const WebpChunk& chunk : chunks) {
    const std::uint64_t length = declared_length(chunk);
    Bytes head(chunk.type.begin(), chunk.type.end());
    put_little(head, length, 4);
    head.insert(head.end(), chunk.data.begin(), chunk.data.end());
    put(head);
    skip(length - chunk.data.size() + (length & 1));
  }
}

class BitWriter {
 public:
  // `bits` bits of `value`, its lowest first, as VP8L packs them.
  void put(std::uint64_t value, int bits) {
    for (int i = 0; i < bits; ++i, ++used_) {
      if (used_ % 8 == 0) out_.push_back(0);
      out_.back() |= std::uint8_t(((value >> i) & 1) << (used_ % 8));
    }
  }
  // A Huffman code of every 8-bit value at 8 bits: 12 lengths of the code-length code, only
  // the one for length 8 used (so each length costs no bits), then 256 lengths.
  void put_flat_code() {
    put(0, 1);       // not a simple code
    put(12 - 4, 4);  // 12 code-length code lengths; the 12th is that of length 8
    for (int i = 0; i < 12; ++i) put(i == 11 ? 1 : 0, 3);
    put(1, 1);    // the number of lengths given:
    put(3, 3);    // in 8 bits,
    put(254, 8);  // 2 + 254
  }
  // A code of symbol 0 alone, read in no bits.
  void put_trivial_code() { put(0b0001, 4); }
  // A code of one 8-bit symbol alone.
  void put_single_code(std::uint8_t symbol) {
    put(0b101, 3);  // simple, one symbol, of 8 bits
    put(symbol, 8);
  }
  // An 8-bit symbol of a flat code: its code is the value, sent from its highest bit.
  void put_flat_symbol(std::uint8_t value) {
    std::uint64_t reversed = 0;
    for (int i = 0; i < 8; ++i) reversed |= ((value >> i) & 1u) << (7 - i);
    put(reversed, 8);
  }
  Bytes take() { return std::move(out_); }

 private:
  Bytes out_;
  std::uint64_t used_ = 0;
};

}  // namespace

Bytes lossy_webp(const imaging::RgbaImage& image, WebpAlpha alpha) {
  WebPConfig config;
  if (!WebPConfigInit(&config)) throw std::runtime_error("WebPConfigInit");
  config.quality = 90;
  config.alpha_compression = alpha == WebpAlpha::raw ? 0 : 1;
  WebPPicture picture;
  if (!WebPPictureInit(&picture)) throw std::runtime_error("WebPPictureInit");
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  const int stride = static_cast<int>(image.row_bytes());
  WebPMemoryWriter writer;
  WebPMemoryWriterInit(&writer);
  picture.writer = WebPMemoryWrite;
  picture.custom_ptr = &writer;
  const bool imported = alpha == WebpAlpha::none
                            ? WebPPictureImportRGBX(&picture, image.pixels.data(), stride)
                            : WebPPictureImportRGBA(&picture, image.pixels.data(), stride);
  const bool encoded = imported && WebPEncode(&config, &picture);
  WebPPictureFree(&picture);
  Bytes out(writer.mem, writer.mem + writer.size);
  WebPMemoryWriterClear(&writer);
  if (!encoded) throw std::runtime_error("WebP encoding failed");
  return out;
}

std::vector<WebpChunk> extended_webp_chunks(const Bytes& webp) {
  std::vector<WebpChunk> chunks;
  for (std::size_t at = 12; at + 8 <= webp.size();) {
    std::uint32_t length = 0;
    for (int i = 3; i >= 0; --i) length = length << 8 | webp[at + 4 + i];
    chunks.push_back({std::string(webp.begin() + at, webp.begin() + at + 4),
                      Bytes(webp.begin() + at + 8, webp.begin() + at + 8 + length)});
    at += 8 + length + (length & 1);
  }
  if (chunks.empty() || chunks.front().type == "VP8X") return chunks;
  WebPBitstreamFeatures features;
  if (WebPGetFeatures(webp.data(), webp.size(), &features) != VP8_STATUS_OK)
    throw std::runtime_error("not a WebP file");
  Bytes vp8x;
  put_little(vp8x, features.has_alpha ? 0x10 : 0, 4);  // the alpha flag
  put_little(vp8x, features.width - 1, 3);
  put_little(vp8x, features.height - 1, 3);
  chunks.insert(chunks.begin(), {"VP8X", vp8x});
  return chunks;
}

Bytes webp_of_chunks(const std::vector<WebpChunk>& chunks, std::optional<std::uint32_t> riff_size) {
  Bytes out;
  emit_webp(
      chunks, riff_size,
      [&](const Bytes& bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); },
      [&](std::uint64_t zeros) { out.resize(out.size() + zeros); });
  return out;
}

void write_webp_chunks(const std::string& path, const std::vector<WebpChunk>& chunks) {
  std::uint64_t size = 0;
  {
    std::ofstream file(path, std::ios::binary);
    emit_webp(
        chunks, {},
        [&](const Bytes& bytes) {
          file.write(reinterpret_cast<const char*>(bytes.data()),
                     static_cast<std::streamsize>(bytes.size()));
          size += bytes.size();
        },
        [&](std::uint64_t zeros) {
          file.seekp(static_cast<std::streamoff>(zeros), std::ios::cur);
          size += zeros;
        });
    if (!file) throw std::runtime_error("cannot write " + path);
  }
  std::filesystem::resize_file(path, size);  // a hole at the end is part of the file too
}

Bytes lossless_webp_header(std::uint32_t width, std::uint32_t height) {
  BitWriter bits;
  bits.put(0x2F, 8);  // the signature
  bits.put(width - 1, 14);
  bits.put(height - 1, 14);
  bits.put(0, 200);  // no alpha, version 0, and zeros
  return bits.take();
}

Bytes lossless_webp_with_groups(std::uint32_t width, std::uint32_t height, std::uint32_t groups) {
  BitWriter bits;
  bits.put(0x2F, 8);  // the signature
  bits.put(width - 1, 14);
  bits.put(height - 1, 14);
  bits.put(0, 1 + 3);  // no alpha, version 0
  bits.put(0, 1);      // no transform
  bits.put(0, 1);      // no colour cache
  bits.put(1, 1);      // meta Huffman codes,
  bits.put(0, 3);      // one per 4 x 4 block
  // The entropy image: each of its pixels names its group in red and green.
  bits.put(0, 1);                                                // no colour cache
  bits.put_flat_code();                                          // green
  bits.put_flat_code();                                          // red
  for (int code = 0; code < 3; ++code) bits.put_trivial_code();  // blue, alpha, distance
  const std::uint32_t blocks = (width / 4) * (height / 4);
  for (std::uint32_t block = 0; block < blocks; ++block) {
    const std::uint32_t group = block % groups;
    bits.put_flat_symbol(std::uint8_t(group));
    bits.put_flat_symbol(std::uint8_t(group >> 8));
  }
  // Each group's five codes, opaque black; the pixels then take no bits at all.
  for (std::uint32_t group = 0; group < groups; ++group) {
    for (int code = 0; code < 3; ++code) bits.put_trivial_code();  // green, red, blue
    bits.put_single_code(255);                                     // alpha
    bits.put_trivial_code();                                       // distance
  }
  bits.put(0, 64);
  return webp_of_chunks({{"VP8L", bits.take()}});
}

}  // namespace varaza::testing
