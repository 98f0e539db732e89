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
#include <tiffio.h>
#include <webp/decode.h>
#include <webp/encode.h>

#include "support/temp_folder.hpp"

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

// The CRC of a chunk of `type` whose data is `head` then zeros up to `length` bytes.
std::uint32_t crc_of_zero_padded(const char* type, const Bytes& head, std::uint32_t length) {
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
  // zlib answers a null pointer with its starting value, dropping `crc`, and an empty
  // vector's data may be null.
  if (!head.empty()) crc = crc32(crc, head.data(), static_cast<uInt>(head.size()));
  static const std::vector<std::uint8_t> zeros(1 << 20);
  for (std::uint64_t left = length - head.size(); left > 0;) {
    const auto piece = static_cast<uInt>(std::min<std::uint64_t>(left, zeros.size()));
    crc = crc32(crc, zeros.data(), piece);
    left -= piece;
  }
  return static_cast<std::uint32_t>(crc);
}

void put_chunk(Bytes& out, const char* type, const Bytes& data) {
  const auto length = static_cast<std::uint32_t>(data.size());
  put_chunk_head(out, length, type);
  out.insert(out.end(), data.begin(), data.end());
  put_big32(out, crc_of_zero_padded(type, data, length));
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

// The IDAT chunks of 8-bit `samples`, `width` x `height` of them a row, each row unfiltered.
Bytes image_data_chunks(const std::uint8_t* samples, std::uint32_t width, std::uint32_t height) {
  Deflater deflater;
  const Bytes rows = unfiltered_rows(samples, width, height);
  deflater.add(rows.data(), rows.size(), Z_FINISH);
  Bytes chunks;
  put_data_chunks(chunks, deflater.out(), deflater.out().size());
  return chunks;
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
  // The DC coefficients, then all the others: the least a progressive file can be.
  return jpeg_with_repeated_scans({.width = width,
                                   .height = height,
                                   .script = {{{0}, 0, 0, 0, 0}, {{0}, 1, 63, 0, 0}},
                                   .repeat_from = 1,
                                   .scans = scans});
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
  write(image_data_chunks(grey.data(), kWidth, kHeight));
  if (!file) throw std::runtime_error("cannot write " + path);
}

// JPEG: scans and markers.

namespace {

// A flat grey JPEG of the given scans, baseline when there are none.
Bytes flat_grey_jpeg(std::uint32_t width, std::uint32_t height, const std::vector<JpegScan>& scans,
                     bool arithmetic) {
  return jpeg_of_rows(
      width, height, {.grey = true, .scans = scans, .arithmetic = arithmetic},
      [=](std::uint32_t, std::uint8_t* rgba) { std::memset(rgba, 128, std::size_t{width} * 4); });
}

// Where each scan's entropy-coded data ends in `file`, in order. Marker segments are passed
// over by their length; in entropy-coded data a 0xFF byte is followed by 0 (a stuffed byte)
// or a restart marker, so the first 0xFF followed by anything else ends the scan.
std::vector<std::size_t> scan_ends(const Bytes& file) {
  std::vector<std::size_t> ends;
  std::size_t at = 2;  // past the start-of-image marker
  while (at + 4 <= file.size() && file[at + 1] != JPEG_EOI) {
    const bool scan = file[at + 1] == 0xDA;
    at += 2 + (file[at + 2] << 8 | file[at + 3]);
    if (!scan) continue;
    while (!(file[at] == 0xFF && file[at + 1] != 0 && (file[at + 1] & 0xF8) != 0xD0)) ++at;
    ends.push_back(at);
  }
  return ends;
}

}  // namespace

Bytes jpeg_with_repeated_scans(const RepeatedJpegScans& layout) {
  const Bytes file = flat_grey_jpeg(layout.width, layout.height, layout.script, layout.arithmetic);
  const std::vector<std::size_t> ends = scan_ends(file);
  // Scan i's bytes run from the end of scan i - 1 (its tables first) to its own end.
  Bytes out(file.begin(), file.begin() + ends.back());
  for (std::size_t i = 0, n = ends.size(); n < static_cast<std::size_t>(layout.scans); ++i, ++n) {
    const std::size_t scan = layout.repeat_from + i % (ends.size() - layout.repeat_from);
    const std::size_t begin = scan == 0 ? 0 : ends[scan - 1];
    out.insert(out.end(), file.begin() + begin, file.begin() + ends[scan]);
  }
  out.insert(out.end(), file.begin() + ends.back(), file.end());
  return out;
}

Bytes jpeg_after_app1_markers(const std::vector<Bytes>& blocks) {
  const Bytes file = flat_grey_jpeg(64, 48, {}, false);
  Bytes out(file.begin(), file.begin() + 2);
  for (const Bytes& block : blocks) {
    out.insert(out.end(), {0xFF, JPEG_APP0 + 1});
    const std::size_t length = block.size() + 2;
    out.insert(out.end(), {std::uint8_t(length >> 8), std::uint8_t(length)});
    out.insert(out.end(), block.begin(), block.end());
  }
  out.insert(out.end(), file.begin() + 2, file.end());
  return out;
}

void write_jpeg_after_app1_flood(const std::string& path, int count, std::uint16_t length) {
  const Bytes file = flat_grey_jpeg(64, 48, {}, false);
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(file.data()), 2);
  const char marker[] = {'\xFF', char(JPEG_APP0 + 1), char(length >> 8), char(length & 0xFF)};
  for (int i = 0; i < count; ++i) {
    out.write(marker, sizeof marker);
    out.seekp(length - 2, std::ios::cur);
  }
  out.write(reinterpret_cast<const char*>(file.data()) + 2,
            static_cast<std::streamsize>(file.size() - 2));
  if (!out) throw std::runtime_error("cannot write " + path);
}

// PNG: a chunk between the palette and the image data.

imaging::RgbaImage write_png_with_chunk(const std::string& path, const char* type,
                                        std::uint32_t length, bool cut_after_header) {
  constexpr std::uint32_t kWidth = 64, kHeight = 48;
  static constexpr Pixel kColours[] = {
      {200, 30, 40, 255}, {20, 160, 60, 255}, {30, 50, 220, 255}, {240, 230, 20, 255}};
  const auto colour_index = [](std::uint32_t x, std::uint32_t y) {
    return std::uint8_t((x / 16 + y / 12) % std::size(kColours));
  };
  Bytes head = png_header(kWidth, kHeight, 3);  // palette colours
  Bytes palette;
  for (const Pixel& colour : kColours)
    palette.insert(palette.end(), colour.begin(), colour.end() - 1);
  put_chunk(head, "PLTE", palette);
  put_chunk_head(head, length, type);
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(head.data()), static_cast<std::streamsize>(head.size()));
  if (!cut_after_header) {
    file.seekp(static_cast<std::streamoff>(length), std::ios::cur);
    Bytes rest;
    put_big32(rest, crc_of_zero_padded(type, {}, length));
    Bytes indices;
    for (std::uint32_t y = 0; y < kHeight; ++y)
      for (std::uint32_t x = 0; x < kWidth; ++x) indices.push_back(colour_index(x, y));
    const Bytes chunks = image_data_chunks(indices.data(), kWidth, kHeight);
    rest.insert(rest.end(), chunks.begin(), chunks.end());
    file.write(reinterpret_cast<const char*>(rest.data()),
               static_cast<std::streamsize>(rest.size()));
  }
  if (!file) throw std::runtime_error("cannot write " + path);
  return pattern_image(kWidth, kHeight, [&](std::uint32_t x, std::uint32_t y) {
    return kColours[colour_index(x, y)];
  });
}

// TIFF
namespace {

// TIFF field types.
constexpr std::uint16_t kByte = 1, kShort = 3, kLong = 4;

// Collects little-endian bytes and writes them out a megabyte at a time.
class LittleEndianWriter {
 public:
  explicit LittleEndianWriter(std::ofstream& file) : file_(file) {}
  ~LittleEndianWriter() { flush(); }
  LittleEndianWriter(const LittleEndianWriter&) = delete;
  LittleEndianWriter& operator=(const LittleEndianWriter&) = delete;

  void put(std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) buffer_.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    if (buffer_.size() >= (1 << 20)) flush();
  }
  void flush() {
    file_.write(reinterpret_cast<const char*>(buffer_.data()),
                static_cast<std::streamsize>(buffer_.size()));
    buffer_.clear();
  }

 private:
  std::ofstream& file_;
  Bytes buffer_;
};

// Of the types these files use: BYTE, ASCII and UNDEFINED, SHORT, LONG.
int type_bytes(std::uint16_t type) { return type == kShort ? 2 : type == kLong ? 4 : 1; }

}  // namespace

void write_grey_tiff_in_pieces(const std::string& path, const GreyTiffPieces& layout) {
  const bool tiled = layout.piece_width != 0;
  const std::uint64_t piece_width = tiled ? layout.piece_width : layout.width;
  const std::uint64_t across = (layout.width + piece_width - 1) / piece_width;
  const std::uint64_t down =
      (std::uint64_t{layout.height} + layout.piece_length - 1) / layout.piece_length;
  const std::uint64_t pieces = across * down;
  const std::uint64_t piece_bytes = piece_width * layout.piece_length;
  // A strip's bytes: its rows, the last one's only as many as the picture has left.
  const auto bytes_of = [&](std::uint64_t piece) {
    if (tiled) return piece_bytes;
    const std::uint64_t top = piece * layout.piece_length;
    return std::min<std::uint64_t>(layout.piece_length, layout.height - top) * layout.width;
  };
  const std::uint16_t count_type = piece_bytes <= 0xFF     ? kByte
                                   : piece_bytes <= 0xFFFF ? kShort
                                                           : kLong;

  struct Entry {
    std::uint16_t tag, type;
    std::uint64_t count, value;  // an array's value is replaced by where it is
  };
  std::vector<Entry> entries = {{256, kLong, 1, layout.width},
                                {257, kLong, 1, layout.height},
                                {258, kShort, 1, 8},
                                {259, kShort, 1, 1},   // stored as it is
                                {262, kShort, 1, 1}};  // black is zero
  const std::uint16_t offsets_tag = tiled ? 324 : 273;
  const std::uint16_t counts_tag = tiled ? 325 : 279;
  if (tiled) {
    entries.push_back({277, kShort, 1, 1});
    entries.push_back({322, kLong, 1, piece_width});
    entries.push_back({323, kLong, 1, layout.piece_length});
    entries.push_back({offsets_tag, kLong, pieces, 0});
    entries.push_back({counts_tag, count_type, pieces, 0});
  } else {
    entries.push_back({offsets_tag, kLong, pieces, 0});
    entries.push_back({277, kShort, 1, 1});
    entries.push_back({278, kLong, 1, layout.piece_length});
    entries.push_back({counts_tag, count_type, pieces, 0});
  }
  const std::uint64_t directory_end = 8 + 2 + entries.size() * 12 + 4;
  const std::uint64_t offsets_at = directory_end;
  const std::uint64_t counts_at = offsets_at + (pieces > 1 ? pieces * 4 : 0);
  const std::uint64_t counts_bytes = pieces * type_bytes(count_type);
  const std::uint64_t pixels_at = counts_at + (counts_bytes > 4 ? counts_bytes : 0);
  std::uint64_t file_size = pixels_at;
  for (std::uint64_t piece = 0; piece < pieces; ++piece) file_size += bytes_of(piece);
  if (file_size > UINT32_MAX) throw std::invalid_argument("write_grey_tiff_in_pieces: past 4 GiB");

  std::ofstream file(path, std::ios::binary);
  {
    LittleEndianWriter out(file);
    out.put('I' | 'I' << 8, 2), out.put(42, 2), out.put(8, 4);
    out.put(entries.size(), 2);
    for (Entry& entry : entries) {
      if (entry.tag == offsets_tag) entry.value = pieces > 1 ? offsets_at : pixels_at;
      if (entry.tag == counts_tag) entry.value = counts_bytes > 4 ? counts_at : bytes_of(0);
      out.put(entry.tag, 2), out.put(entry.type, 2), out.put(entry.count, 4),
          out.put(entry.value, 4);
    }
    out.put(0, 4);  // no further directory
    // Where each piece is in the order stored, and the piece stored at each place.
    const auto rank_of = [&](std::uint64_t piece) {
      return layout.column_by_column ? piece % across * down + piece / across : piece;
    };
    const auto stored = [&](std::uint64_t rank) {
      return layout.column_by_column ? rank % down * across + rank / down : rank;
    };
    std::uint64_t at = pixels_at;
    for (std::uint64_t piece = 0; pieces > 1 && piece < pieces; at += bytes_of(piece++)) {
      // Tiles stored column by column are all of one size.
      out.put(layout.column_by_column ? pixels_at + rank_of(piece) * piece_bytes : at, 4);
    }
    for (std::uint64_t piece = 0; counts_bytes > 4 && piece < pieces; ++piece)
      out.put(bytes_of(piece), type_bytes(count_type));
    for (std::uint64_t rank = 0; rank < pieces; ++rank) {
      const std::uint64_t piece = stored(rank);
      const std::uint64_t left = piece % across * piece_width;
      const std::uint64_t top = piece / across * layout.piece_length;
      const std::uint64_t rows = bytes_of(piece) / piece_width;
      for (std::uint64_t y = top; y < top + rows; ++y) {
        for (std::uint64_t x = left; x < left + piece_width; ++x) {
          const bool inside = x < layout.width && y < layout.height;
          out.put(inside ? (5 * x + 3 * y) & 0xFF : 0, 1);
        }
      }
    }
  }
  file.close();
  if (!file) throw std::runtime_error("cannot write " + path);
  std::filesystem::resize_file(path, file_size);
}

Bytes grey_tiff_of_jpeg(std::uint32_t width, std::uint32_t height, const Bytes& jpeg) {
  return tiff_written(
      {.width = width, .height = height, .compression = COMPRESSION_JPEG, .rows_per_strip = height},
      [&](TIFF* tiff) {
        Bytes strip = jpeg;
        if (TIFFWriteRawStrip(tiff, 0, strip.data(), static_cast<tmsize_t>(strip.size())) < 0)
          throw std::runtime_error("TIFFWriteRawStrip failed");
      });
}

void write_tiff_of_one_shared_strip(const std::string& path, const SharedStripTiff& layout) {
  const std::uint64_t strips =
      (std::uint64_t{layout.height} + layout.rows_per_strip - 1) / layout.rows_per_strip;
  const std::uint16_t count_type = layout.piece.size() <= 0xFF ? kByte : kShort;
  const std::uint64_t entries = 10;
  const std::uint64_t piece_at = 8 + 2 + entries * 12 + 4;
  const std::uint64_t offsets_at = piece_at + layout.piece.size();
  const std::uint64_t counts_at = offsets_at + strips * 2;
  const std::uint64_t file_size = counts_at + strips * type_bytes(count_type);
  // The arrays lie outside the directory.
  if (strips < 5 || piece_at > 0xFFFF || file_size > UINT32_MAX)
    throw std::invalid_argument("write_tiff_of_one_shared_strip: too few or too many strips");
  std::ofstream file(path, std::ios::binary);
  {
    LittleEndianWriter out(file);
    out.put('I' | 'I' << 8, 2), out.put(42, 2), out.put(8, 4);
    out.put(entries, 2);
    const std::uint64_t entry[][4] = {{256, kLong, 1, layout.width},
                                      {257, kLong, 1, layout.height},
                                      {258, kShort, 1, 8},
                                      {259, kShort, 1, layout.compression},
                                      {262, kShort, 1, 1},  // black is zero
                                      {273, kShort, strips, offsets_at},
                                      {277, kShort, 1, 1},
                                      {278, kLong, 1, layout.rows_per_strip},
                                      {279, count_type, strips, counts_at},
                                      {284, kShort, 1, 1}};
    for (const auto& [tag, type, count, value] : entry) {
      out.put(tag, 2), out.put(type, 2), out.put(count, 4), out.put(value, 4);
    }
    out.put(0, 4);  // no further directory
    for (const std::uint8_t byte : layout.piece) out.put(byte, 1);
    for (std::uint64_t i = 0; i < strips; ++i) out.put(piece_at, 2);
    for (std::uint64_t i = 0; i < strips; ++i) out.put(layout.piece.size(), type_bytes(count_type));
  }
  file.close();
  if (!file) throw std::runtime_error("cannot write " + path);
}

void write_grey_tiff_with_tags(const std::string& path, const GreyTiffWithTags& layout) {
  constexpr std::uint32_t kWidth = 64, kHeight = 48;
  const bool big = layout.big_tiff;
  const int word = big ? 8 : 4;
  Bytes out;
  const auto put = [&](std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
      const int shift = 8 * (layout.big_endian ? bytes - 1 - i : i);
      out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
  };
  struct Entry {
    std::uint16_t tag, type;
    std::uint64_t count, value;
  };
  std::vector<Entry> entries = {
      {256, kShort, 1, kWidth}, {257, kShort, 1, kHeight}, {258, kShort, 1, 8},
      {259, kShort, 1, 1},      {262, kShort, 1, 1},       {273, kLong, 1, 0},
      {277, kShort, 1, 1},      {278, kShort, 1, kHeight}, {279, kLong, 1, kWidth * kHeight}};
  const std::uint64_t header_bytes = big ? 16 : 8;
  const std::uint64_t directory_bytes =
      (big ? 8 : 2) + (entries.size() + layout.tags.size()) * (4 + 2 * word) + word;
  const std::uint64_t pixels_at = header_bytes + directory_bytes;
  std::uint64_t data_at = pixels_at + kWidth * kHeight;
  for (Entry& entry : entries) {
    if (entry.tag == 273) entry.value = pixels_at;
  }
  for (const TiffTag& tag : layout.tags) {
    entries.push_back({tag.tag, tag.type, tag.count, data_at});
    data_at += tag.count * type_bytes(tag.type);
  }
  std::sort(entries.begin(), entries.end(),
            [](const Entry& a, const Entry& b) { return a.tag < b.tag; });
  put(layout.big_endian ? 'M' * 0x101 : 'I' * 0x101, 2);
  put(big ? 43 : 42, 2);
  if (big) put(8, 2), put(0, 2);
  put(header_bytes, word);
  put(entries.size(), big ? 8 : 2);
  for (const Entry& entry : entries) {
    put(entry.tag, 2), put(entry.type, 2), put(entry.count, word);
    // A value that fits the field starts at its first byte.
    const int bytes = type_bytes(entry.type);
    if (entry.count == 1 && bytes <= word) {
      put(entry.value, bytes), put(0, word - bytes);
    } else {
      put(entry.value, word);
    }
  }
  put(0, word);  // no further directory
  for (std::uint32_t y = 0; y < kHeight; ++y) {
    for (std::uint32_t x = 0; x < kWidth; ++x) out.push_back(std::uint8_t(5 * x + 3 * y));
  }
  write_file(path, out);
  std::filesystem::resize_file(path, data_at);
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
  // `bits` bits of `value`, its lowest first, as VP8L packs them; past its 64, zeros.
  void put(std::uint64_t value, int bits) {
    for (int i = 0; i < bits; ++i, ++used_) {
      if (used_ % 8 == 0) out_.push_back(0);
      const std::uint64_t bit = i < 64 ? (value >> i) & 1 : 0;
      out_.back() |= std::uint8_t(bit << (used_ % 8));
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

namespace {

constexpr int kLargeCacheBits = 11;
constexpr int kLargeGreenSymbols = 256 + 24 + (1 << kLargeCacheBits);
// A complete code over the large green alphabet: this many symbols of 11 bits, the rest 12.
constexpr int kElevenBitCodes = 2 * (1 << 11) - kLargeGreenSymbols;

// A code of every one of `symbols` symbols at 11 or 12 bits, each length one bit through a
// code-length code of those two lengths alone.
void put_eleven_twelve_code(BitWriter& bits, int symbols) {
  bits.put(0, 1);       // not a simple code
  bits.put(16 - 4, 4);  // 16 code-length code lengths; the 15th and 16th are those of 11 and 12
  for (int i = 0; i < 16; ++i) bits.put(i >= 14 ? 1 : 0, 3);
  bits.put(0, 1);  // every symbol's length given
  for (int symbol = 0; symbol < symbols; ++symbol) bits.put(symbol < kElevenBitCodes ? 0 : 1, 1);
}

// The image stream of the picture, from its transforms on (none).
void put_grouped_stream(BitWriter& bits, const LosslessGroups& layout) {
  bits.put(0, 1);  // no transform
  if (layout.large) {
    bits.put(1, 1);  // a colour cache,
    bits.put(kLargeCacheBits, 4);
  } else {
    bits.put(0, 1);  // no colour cache
  }
  bits.put(1, 1);  // meta Huffman codes,
  bits.put(0, 3);  // one per 4 x 4 block
  // The entropy image: each of its pixels names its group in red and green.
  bits.put(0, 1);                                                // no colour cache
  bits.put_flat_code();                                          // green
  bits.put_flat_code();                                          // red
  for (int code = 0; code < 3; ++code) bits.put_trivial_code();  // blue, alpha, distance
  const std::uint32_t blocks = (layout.width / 4) * (layout.height / 4);
  for (std::uint32_t block = 0; block < blocks; ++block) {
    const std::uint32_t group =
        layout.only_ends_named ? (block == 0 ? 0 : layout.groups - 1) : block % layout.groups;
    bits.put_flat_symbol(std::uint8_t(group));
    bits.put_flat_symbol(std::uint8_t(group >> 8));
  }
  for (std::uint32_t group = 0; group < layout.groups; ++group) {
    if (layout.large) {
      put_eleven_twelve_code(bits, kLargeGreenSymbols);
      for (int code = 0; code < 3; ++code) bits.put_flat_code();  // red, blue, alpha
    } else {
      for (int code = 0; code < 3; ++code) bits.put_trivial_code();  // green, red, blue
      bits.put_single_code(255);                                     // alpha
    }
    bits.put_trivial_code();  // distance
  }
  // The pixels: opaque black, which takes no bits but through large codes (green 0 is the
  // first code of 11 bits, all zeros).
  for (std::uint64_t pixel = 0; layout.large && pixel < std::uint64_t{blocks} * 16; ++pixel) {
    bits.put(0, 11 + 8 + 8);    // green, red, blue 0
    bits.put_flat_symbol(255);  // alpha
  }
  bits.put(0, 64);
}

}  // namespace

Bytes lossless_webp_with_groups(const LosslessGroups& layout) {
  BitWriter bits;
  bits.put(0x2F, 8);  // the signature
  bits.put(layout.width - 1, 14);
  bits.put(layout.height - 1, 14);
  bits.put(0, 1 + 3);  // no alpha, version 0
  put_grouped_stream(bits, layout);
  return webp_of_chunks({{"VP8L", bits.take()}});
}

Bytes alpha_with_groups(const LosslessGroups& layout) {
  BitWriter bits;
  bits.put(1, 8);  // compressed losslessly, no filter, no preprocessing
  put_grouped_stream(bits, layout);
  return bits.take();
}

Bytes lossy_webp_with_alpha_groups(const imaging::RgbaImage& photo, LosslessGroups layout) {
  layout.width = photo.width;
  layout.height = photo.height;
  std::vector<WebpChunk> chunks = extended_webp_chunks(lossy_webp(photo, WebpAlpha::compressed));
  chunks.at(1) = {"ALPH", alpha_with_groups(layout)};
  return webp_of_chunks(chunks);
}

}  // namespace varaza::testing
