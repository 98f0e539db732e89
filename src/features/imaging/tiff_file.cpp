#include "imaging/tiff_file.hpp"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iterator>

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
    input.show_directory_read(input.position_, static_cast<std::uint8_t*>(out), *read);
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
// The most data the first directory's tags may hold outside it, of the tags that shape the
// decoding (beside the strips' or tiles' places), and of the others before they are passed
// over: libtiff holds up to two copies of each tag's data while it reads it.
constexpr std::uint64_t kMostTagData = std::uint64_t{16} << 20;

// Whether libtiff reads `tag` to decode the image or to choose how: the baseline and
// extension tags of the image's layout, samples, colour and codecs (old-style JPEG's
// included). The others (descriptions, EXIF, GPS, XMP, IPTC, ICC profiles, a layered
// picture's private data, unknown tags) libtiff only keeps.
constexpr std::uint16_t kDecodingTags[] = {TIFFTAG_SUBFILETYPE,
                                           TIFFTAG_OSUBFILETYPE,
                                           TIFFTAG_IMAGEWIDTH,
                                           TIFFTAG_IMAGELENGTH,
                                           TIFFTAG_BITSPERSAMPLE,
                                           TIFFTAG_COMPRESSION,
                                           TIFFTAG_PHOTOMETRIC,
                                           TIFFTAG_THRESHHOLDING,
                                           TIFFTAG_FILLORDER,
                                           TIFFTAG_STRIPOFFSETS,
                                           TIFFTAG_ORIENTATION,
                                           TIFFTAG_SAMPLESPERPIXEL,
                                           TIFFTAG_ROWSPERSTRIP,
                                           TIFFTAG_STRIPBYTECOUNTS,
                                           TIFFTAG_MINSAMPLEVALUE,
                                           TIFFTAG_MAXSAMPLEVALUE,
                                           TIFFTAG_PLANARCONFIG,
                                           TIFFTAG_T4OPTIONS,
                                           TIFFTAG_T6OPTIONS,
                                           TIFFTAG_TRANSFERFUNCTION,
                                           TIFFTAG_PREDICTOR,
                                           TIFFTAG_WHITEPOINT,
                                           TIFFTAG_PRIMARYCHROMATICITIES,
                                           TIFFTAG_COLORMAP,
                                           TIFFTAG_HALFTONEHINTS,
                                           TIFFTAG_TILEWIDTH,
                                           TIFFTAG_TILELENGTH,
                                           TIFFTAG_TILEOFFSETS,
                                           TIFFTAG_TILEBYTECOUNTS,
                                           TIFFTAG_BADFAXLINES,
                                           TIFFTAG_CLEANFAXDATA,
                                           TIFFTAG_CONSECUTIVEBADFAXLINES,
                                           TIFFTAG_INKSET,
                                           TIFFTAG_INKNAMES,
                                           TIFFTAG_NUMBEROFINKS,
                                           TIFFTAG_DOTRANGE,
                                           TIFFTAG_EXTRASAMPLES,
                                           TIFFTAG_SAMPLEFORMAT,
                                           TIFFTAG_SMINSAMPLEVALUE,
                                           TIFFTAG_SMAXSAMPLEVALUE,
                                           TIFFTAG_JPEGTABLES,
                                           TIFFTAG_YCBCRCOEFFICIENTS,
                                           TIFFTAG_YCBCRSUBSAMPLING,
                                           TIFFTAG_YCBCRPOSITIONING,
                                           TIFFTAG_REFERENCEBLACKWHITE,
                                           TIFFTAG_MATTEING,
                                           TIFFTAG_DATATYPE,
                                           TIFFTAG_IMAGEDEPTH,
                                           TIFFTAG_TILEDEPTH,
                                           TIFFTAG_LERC_PARAMETERS};

bool shapes_decoding(std::uint16_t tag) {
  return (tag >= TIFFTAG_JPEGPROC && tag <= TIFFTAG_JPEGACTABLES) ||
         std::find(std::begin(kDecodingTags), std::end(kDecodingTags), tag) !=
             std::end(kDecodingTags);
}

// The strips' or tiles' places, which libtiff leaves unread at open.
bool places_pieces(std::uint16_t tag) {
  return tag == TIFFTAG_STRIPOFFSETS || tag == TIFFTAG_STRIPBYTECOUNTS ||
         tag == TIFFTAG_TILEOFFSETS || tag == TIFFTAG_TILEBYTECOUNTS;
}

// What libtiff is to read of `directory` in place of the file's bytes: nothing when it may
// read them, the directory without the tags that do not shape the decoding when their data
// passes the bound. Refused when the data of those that do passes it.
Expected<std::vector<std::uint8_t>, std::string> directory_for_libtiff(
    const TiffDirectory& directory) {
  std::uint64_t decoding = 0;
  std::uint64_t others = 0;
  for (const TiffDirectory::Entry& entry : directory.entries()) {
    if (!directory.data_outside(entry) || places_pieces(entry.tag)) continue;
    std::uint64_t& sum = shapes_decoding(entry.tag) ? decoding : others;
    sum = std::min(UINT64_MAX - sum, TiffDirectory::data_bytes(entry)) + sum;
  }
  if (decoding > kMostTagData) {
    return unexpected(
        std::string("the TIFF file's tags that shape its decoding hold more than 16 MiB of data"));
  }
  if (others <= kMostTagData) return std::vector<std::uint8_t>();
  return directory.keeping(
      [](const TiffDirectory::Entry& entry) { return shapes_decoding(entry.tag); });
}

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

void TiffFile::show_directory_read(std::uint64_t at, std::uint8_t* bytes,
                                   std::size_t length) const {
  if (directory_read_.empty()) return;
  const std::uint64_t start = directory_->offset();
  const std::uint64_t from = std::max(at, start);
  const std::uint64_t to = std::min(at + length, start + directory_read_.size());
  if (from < to)
    std::memcpy(bytes + (from - at), directory_read_.data() + (from - start), to - from);
}

Expected<std::unique_ptr<TiffFile>, std::string> TiffFile::open(const ByteSource& source) {
  std::unique_ptr<TiffFile> file(new TiffFile(source));
  file->directory_ = TiffDirectory::read_first(source);
  if (file->directory_) {
    auto read = directory_for_libtiff(*file->directory_);
    if (!read) return unexpected(std::move(read).error());
    file->directory_read_ = std::move(*read);
  }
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
