#include <tiffio.h>

#include <bit>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

#include "imaging/decoders.hpp"

namespace varaza::imaging {
namespace {

// libtiff reads the file's bytes from memory through these callbacks.
struct MemoryFile {
  std::span<const std::uint8_t> bytes;
  std::uint64_t position = 0;
  std::string error;  // the first error libtiff reported
};

tmsize_t read_proc(thandle_t handle, void* out, tmsize_t length) {
  auto* file = static_cast<MemoryFile*>(handle);
  if (length < 0 || file->position >= file->bytes.size()) return 0;
  const auto n = std::min<std::uint64_t>(static_cast<std::uint64_t>(length),
                                         file->bytes.size() - file->position);
  std::memcpy(out, file->bytes.data() + file->position, n);
  file->position += n;
  return static_cast<tmsize_t>(n);
}

tmsize_t write_proc(thandle_t, void*, tmsize_t) { return 0; }

toff_t seek_proc(thandle_t handle, toff_t offset, int whence) {
  auto* file = static_cast<MemoryFile*>(handle);
  const std::uint64_t base = whence == SEEK_CUR ? file->position
                             : whence == SEEK_END ? file->bytes.size()
                                                  : 0;
  file->position = base + offset;
  return file->position;
}

int close_proc(thandle_t) { return 0; }
toff_t size_proc(thandle_t handle) { return static_cast<MemoryFile*>(handle)->bytes.size(); }
int map_proc(thandle_t, void**, toff_t*) { return 0; }
void unmap_proc(thandle_t, void*, toff_t) {}

int on_error(TIFF*, void* user_data, const char* module, const char* format, va_list args) {
  auto* file = static_cast<MemoryFile*>(user_data);
  if (file->error.empty()) {
    char message[512];
    std::vsnprintf(message, sizeof message, format, args);
    file->error = module && *module ? std::string(module) + ": " + message : message;
  }
  return 1;
}

int on_warning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct TiffClose {
  void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};

std::string error_or(const MemoryFile& file, const char* fallback) {
  return file.error.empty() ? std::string(fallback) : file.error;
}

}  // namespace

Expected<DecodedImage, std::string> decode_tiff(std::span<const std::uint8_t> bytes) {
  static_assert(std::endian::native == std::endian::little,
                "libtiff's packed ABGR raster is RGBA byte order only on little-endian machines");
  MemoryFile file{bytes};
  const std::unique_ptr<TIFFOpenOptions, decltype(&TIFFOpenOptionsFree)> options(
      TIFFOpenOptionsAlloc(), TIFFOpenOptionsFree);
  TIFFOpenOptionsSetErrorHandlerExtR(options.get(), on_error, &file);
  TIFFOpenOptionsSetWarningHandlerExtR(options.get(), on_warning, nullptr);
  const std::unique_ptr<TIFF, TiffClose> tiff(
      TIFFClientOpenExt("image", "rm", &file, read_proc, write_proc, seek_proc, close_proc,
                        size_proc, map_proc, unmap_proc, options.get()));
  if (!tiff) return unexpected(error_or(file, "not a TIFF file"));

  std::uint32_t width = 0, height = 0;
  std::uint16_t samples = 1, bits = 1;
  TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height);
  TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_BITSPERSAMPLE, &bits);
  if (auto fits = check_decoded_size(width, height, samples * ((bits + 7u) / 8)); !fits) {
    return unexpected(std::move(fits).error());
  }
  std::uint16_t orientation_tag = 1;
  TIFFGetField(tiff.get(), TIFFTAG_ORIENTATION, &orientation_tag);

  // libtiff's RGBA conversion premultiplies colour by an unassociated alpha; the pipeline
  // keeps alpha straight, so the alpha is declared associated and passes through as stored.
  std::uint16_t extra_count = 0;
  std::uint16_t* extra_kinds = nullptr;
  if (TIFFGetField(tiff.get(), TIFFTAG_EXTRASAMPLES, &extra_count, &extra_kinds) && extra_count > 0 &&
      extra_kinds[0] == EXTRASAMPLE_UNASSALPHA) {
    std::vector<std::uint16_t> kinds(extra_kinds, extra_kinds + extra_count);
    kinds[0] = EXTRASAMPLE_ASSOCALPHA;
    TIFFSetField(tiff.get(), TIFFTAG_EXTRASAMPLES, extra_count, kinds.data());
  }

  char message[1024] = "";
  TIFFRGBAImage reader;
  if (!TIFFRGBAImageOK(tiff.get(), message) || !TIFFRGBAImageBegin(&reader, tiff.get(), 1, message)) {
    return unexpected(std::string(*message ? message : "the TIFF image cannot be read"));
  }
  const std::unique_ptr<TIFFRGBAImage, decltype(&TIFFRGBAImageEnd)> end(&reader, TIFFRGBAImageEnd);
  // Rows come in the order they are stored; the orientation is applied by the pipeline.
  reader.req_orientation = reader.orientation;
  DecodedImage decoded{RgbaImage::blank(width, height), orientation_from_tag(orientation_tag)};
  auto* raster = reinterpret_cast<std::uint32_t*>(decoded.image.pixels.data());
  if (!TIFFRGBAImageGet(&reader, raster, width, height) || !file.error.empty()) {
    return unexpected(error_or(file, "the TIFF image data cannot be decoded"));
  }
  return decoded;
}

}  // namespace varaza::imaging
