#include "imaging/tiff_file.hpp"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "imaging/image_format.hpp"

namespace varaza::imaging {

// libtiff reads the file's bytes through these, only the parts it needs.
struct TiffCallbacks {
  static TiffFile& file(thandle_t handle) { return *static_cast<TiffFile*>(handle); }

  static tmsize_t read(thandle_t handle, void* out, tmsize_t length) {
    TiffFile& input = file(handle);
    if (length <= 0) return 0;
    auto read = input.source_.read_at(
        input.position_, {static_cast<std::uint8_t*>(out), static_cast<std::size_t>(length)});
    if (!read) {
      if (input.error_.empty()) input.error_ = std::move(read).error();
      return -1;
    }
    input.position_ += *read;
    return static_cast<tmsize_t>(*read);
  }

  static tmsize_t write(thandle_t, void*, tmsize_t) { return 0; }

  static toff_t seek(thandle_t handle, toff_t offset, int whence) {
    TiffFile& input = file(handle);
    const std::uint64_t base = whence == SEEK_CUR   ? input.position_
                               : whence == SEEK_END ? input.source_.size()
                                                    : 0;
    input.position_ = base + offset;
    return input.position_;
  }

  static int close(thandle_t) { return 0; }
  static toff_t size(thandle_t handle) { return file(handle).source_.size(); }
  static int map(thandle_t, void**, toff_t*) { return 0; }
  static void unmap(thandle_t, void*, toff_t) {}

  static int on_error(TIFF*, void* user_data, const char* module, const char* format,
                      va_list args) {
    TiffFile& input = file(user_data);
    if (input.error_.empty()) {
      char message[512];
      std::vsnprintf(message, sizeof message, format, args);
      input.error_ = module && *module ? std::string(module) + ": " + message : message;
    }
    return 1;
  }

  static int on_warning(TIFF*, void*, const char*, const char*, va_list) { return 1; }
};

namespace {

// The most libtiff allocates at once: tag data read at open (XMP, ICC profiles, a layered
// picture's private data), the strips' offsets, an old-style JPEG strip's compressed bytes
// (the readers read the others' themselves, within the same bound). The readers decode
// into buffers of their own, counted by the decoded-size limit; a strip's compressed bytes
// stay near one copy of its samples. A tag past this is refused with libtiff's own message.
constexpr tmsize_t kMostLibtiffAllocation = kDecodedSizeLimit;

TiffHeader read_header(TIFF* tiff) {
  TiffHeader header;
  TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &header.width);
  TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &header.height);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &header.samples_per_pixel);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &header.bits_per_sample);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &header.sample_format);
  if (std::uint16_t photometric = 0; TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric))
    header.photometric = photometric;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &header.planar_config);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &header.compression);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_INKSET, &header.ink_set);
  header.tiled = TIFFIsTiled(tiff) != 0;
  if (header.tiled) {
    TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &header.tile_width);
    TIFFGetField(tiff, TIFFTAG_TILELENGTH, &header.tile_length);
  } else {
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &header.rows_per_strip);
  }
  header.striles = TIFFNumberOfStrips(tiff);  // of tiles too, as libtiff counts them
  std::uint16_t extra_count = 0;
  std::uint16_t* extra_kinds = nullptr;
  if (TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &extra_count, &extra_kinds) &&
      extra_kinds != nullptr) {
    header.extra_samples.assign(extra_kinds, extra_kinds + extra_count);
  }
  TIFFGetFieldDefaulted(tiff, TIFFTAG_ORIENTATION, &header.orientation);
  return header;
}

}  // namespace

std::uint32_t TiffHeader::pixel_bytes() const {
  return std::uint32_t{samples_per_pixel} * ((bits_per_sample + 7u) / 8);
}

std::uint32_t TiffHeader::rows_per_block() const {
  return std::clamp<std::uint32_t>(tiled ? tile_length : rows_per_strip, 1,
                                   std::max<std::uint32_t>(height, 1));
}

std::uint64_t saturating_product(std::uint64_t a, std::uint64_t b) {
  std::uint64_t product = 0;
  return __builtin_mul_overflow(a, b, &product) ? UINT64_MAX : product;
}

Expected<std::uint64_t, std::string> held_beyond_samples(const TiffHeader& header,
                                                         std::uint64_t held,
                                                         std::uint64_t besides) {
  const std::uint64_t samples =
      saturating_product(saturating_product(header.width, header.height), header.pixel_bytes());
  const std::uint64_t beyond = held > samples ? held - samples : 0;
  const std::uint64_t bytes = beyond > UINT64_MAX - besides ? UINT64_MAX : beyond + besides;
  if (auto fits = check_working_size(header.width, header.height, bytes); !fits) {
    return unexpected(std::move(fits).error());
  }
  return bytes;
}

Expected<std::unique_ptr<TiffFile>, std::string> TiffFile::open(const ByteSource& source) {
  std::unique_ptr<TiffFile> file(new TiffFile(source));
  const std::unique_ptr<TIFFOpenOptions, decltype(&TIFFOpenOptionsFree)> options(
      TIFFOpenOptionsAlloc(), TIFFOpenOptionsFree);
  TIFFOpenOptionsSetErrorHandlerExtR(options.get(), TiffCallbacks::on_error, file.get());
  TIFFOpenOptionsSetWarningHandlerExtR(options.get(), TiffCallbacks::on_warning, nullptr);
  TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), kMostLibtiffAllocation);
  // "D": libtiff's arrays of the strips' or tiles' places wait for the first strip or tile
  // read (a file of millions of one-row strips declares gigabytes of them), so that a
  // reader may do without them, or count them before they are allocated.
  file->tiff_ =
      TIFFClientOpenExt("image", "rmD", file.get(), TiffCallbacks::read, TiffCallbacks::write,
                        TiffCallbacks::seek, TiffCallbacks::close, TiffCallbacks::size,
                        TiffCallbacks::map, TiffCallbacks::unmap, options.get());
  if (!file->tiff_) return unexpected(file->error_or("not a TIFF file"));
  file->header_ = read_header(file->tiff_);
  return file;
}

TiffFile::~TiffFile() {
  if (tiff_) TIFFClose(tiff_);
}

std::string TiffFile::error_or(const char* fallback) const {
  return error_.empty() ? std::string(fallback) : error_;
}

}  // namespace varaza::imaging
