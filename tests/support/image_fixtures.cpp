/*
 * Produces encoded image files as byte vectors for tests. It builds in-memory RGBA pictures pixel
 * by pixel, then encodes them as JPEG, PNG, WebP or TIFF with libjpeg, libpng, libwebp and
 * libtiff. PNG output is appended to a vector through a write callback and JPEG goes to a libjpeg
 * memory buffer. Every TIFF is written to a file in a TempFolder and read back with
 * read_whole_file after TIFFClose. exif_with_orientation builds the small EXIF block the JPEG, PNG
 * and WebP writers embed, and tiled TIFFs share tile_shape, set_tile_shape and write_tiles.
 */
#include "support/image_fixtures.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include "support/temp_folder.hpp"

namespace varaza::testing {
namespace {

using imaging::RgbaImage;

// big selects the byte order, with true putting the high byte first. put32 builds on it:
// 0x01020304 gives 01 02 03 04 big-endian and 04 03 02 01 little-endian.
void put16(Bytes& out, std::uint16_t v, bool big) {
  if (big)
    out.insert(out.end(), {std::uint8_t(v >> 8), std::uint8_t(v)});
  else
    out.insert(out.end(), {std::uint8_t(v), std::uint8_t(v >> 8)});
}
void put32(Bytes& out, std::uint32_t v, bool big) {
  if (big) {
    put16(out, std::uint16_t(v >> 16), big);
    put16(out, std::uint16_t(v), big);
  } else {
    put16(out, std::uint16_t(v), big);
    put16(out, std::uint16_t(v >> 16), big);
  }
}

// Packed 1-bit samples of a row of a chequerboard of 64-pixel squares.
void bilevel_row(Bytes& row, std::uint32_t y) {
  // Byte i holds pixels 8i to 8i+7, so i / 8 counts 64-pixel columns and y / 64 counts 64-pixel
  // rows. On row 0, bytes 0 to 7 are 0x00 and bytes 8 to 15 are 0xFF; row 64 swaps them.
  for (std::size_t i = 0; i < row.size(); ++i) row[i] = ((i / 8 + y / 64) % 2) ? 0xFF : 0x00;
}

// A tile's width and length: `size` square, or `length` rows of it when given.
struct TileShape {
  std::uint32_t width;
  std::uint32_t length;
};
TileShape tile_shape(std::uint32_t size, std::uint32_t length) {
  // A zero length gives a square tile: (256, 0) is 256 by 256, and (256, 16) is 256 wide by 16
  // rows.
  return {size, length != 0 ? length : size};
}

void set_tile_shape(TIFF* tiff, TileShape tile) {
  TIFFSetField(tiff, TIFFTAG_TILEWIDTH, tile.width);
  TIFFSetField(tiff, TIFFTAG_TILELENGTH, tile.length);
}

// Cuts whole rows of pixels (`pixel_bytes` each) of one plane into tiles, padding at the
// edges.
void write_tiles(TIFF* tiff, const Bytes& rows, std::uint32_t width, std::uint32_t height,
                 std::size_t pixel_bytes, TileShape tile, std::uint16_t plane = 0) {
  // One tile buffer is reused and zeroed before each tile, so the parts past the right or bottom
  // edge are written as zeros.
  Bytes block(std::size_t{tile.width} * tile.length * pixel_bytes);
  for (std::uint32_t ty = 0; ty < height; ty += tile.length) {
    for (std::uint32_t tx = 0; tx < width; tx += tile.width) {
      std::fill(block.begin(), block.end(), 0);
      for (std::uint32_t y = ty; y < std::min(height, ty + tile.length); ++y) {
        // Partial tiles at the right edge copy only the remaining pixels: width 100 with 64-wide
        // tiles copies 64, then 36 pixels per row.
        const std::uint32_t n = std::min(tile.width, width - tx);
        // rows is the whole plane at width pixels per row, so pixel (tx, y) starts at (y * width +
        // tx) * pixel_bytes.
        std::memcpy(block.data() + std::size_t{y - ty} * tile.width * pixel_bytes,
                    rows.data() + (std::size_t{y} * width + tx) * pixel_bytes, n * pixel_bytes);
      }
      // plane picks the sample plane for separate-plane files and is 0 otherwise.
      if (TIFFWriteTile(tiff, block.data(), tx, ty, 0, plane) < 0)
        throw std::runtime_error("TIFF tile write failed");
    }
  }
}

// Makes libpng append the file it writes to `out`.
void write_png_into(png_structp png, Bytes& out) {
  // The callback appends to out through the io pointer, so out must stay alive until
  // png_write_end. No flush callback is given.
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, png_size_t n) {
        auto* target = static_cast<Bytes*>(png_get_io_ptr(p));
        target->insert(target->end(), data, data + n);
      },
      nullptr);
}

}  // namespace

RgbaImage pattern_image(std::uint32_t width, std::uint32_t height,
                        const std::function<Pixel(std::uint32_t, std::uint32_t)>& colour) {
  // colour is called once per pixel, row by row, and its four bytes are copied in the order red,
  // green, blue, alpha.
  RgbaImage image = RgbaImage::blank(width, height);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const Pixel p = colour(x, y);
      std::memcpy(image.at(x, y), p.data(), 4);
    }
  }
  return image;
}

RgbaImage solid_image(std::uint32_t width, std::uint32_t height, Pixel colour) {
  return pattern_image(width, height, [&](std::uint32_t, std::uint32_t) { return colour; });
}

RgbaImage quadrant_image(std::uint32_t width, std::uint32_t height) {
  return pattern_image(width, height, [&](std::uint32_t x, std::uint32_t y) -> Pixel {
    // Halves use width / 2 and height / 2, so for width 5, columns 0 and 1 are left and 2 to 4 are
    // right. A 4x4 image has red top-left, green top-right, blue bottom-left and white
    // bottom-right.
    const bool right = x >= width / 2, bottom = y >= height / 2;
    if (!right && !bottom) return {255, 0, 0, 255};
    if (right && !bottom) return {0, 255, 0, 255};
    if (!right) return {0, 0, 255, 255};
    return {255, 255, 255, 255};
  });
}

Pixel pixel_at(const RgbaImage& image, std::uint32_t x, std::uint32_t y) {
  Pixel p;
  // Copies the four bytes out, so callers compare a value instead of a pointer into the image.
  std::memcpy(p.data(), image.at(x, y), 4);
  return p;
}

Bytes exif_with_orientation(std::uint16_t orientation, bool big, bool exif_header) {
  Bytes out;
  // Offsets inside the block count from the byte-order mark, so this optional six-byte prefix does
  // not change them.
  if (exif_header) out.insert(out.end(), {'E', 'x', 'i', 'f', 0, 0});
  out.insert(out.end(), big ? std::initializer_list<std::uint8_t>{'M', 'M'}
                            : std::initializer_list<std::uint8_t>{'I', 'I'});
  put16(out, 42, big);
  put32(out, 8, big);  // first directory right after the header
  put16(out, 1, big);  // one entry
  // The single entry holds the tag, the type, a count of 1 and the value stored inline, padded to
  // four bytes by the zero after it. Without the prefix the block is 26 bytes: 8 of header, 2 of
  // count, 12 of entry and 4 of next-directory offset.
  put16(out, 274, big);
  put16(out, 3, big);  // SHORT
  put32(out, 1, big);
  put16(out, orientation, big);
  put16(out, 0, big);
  put32(out, 0, big);  // no further directory
  return out;
}

Bytes jpeg_file(const RgbaImage& image, const JpegFixture& options) {
  // Feeds each image row to jpeg_of_rows by copying image.row_bytes() bytes into its width * 4
  // buffer.
  return jpeg_of_rows(image.width, image.height, options, [&](std::uint32_t y, std::uint8_t* rgba) {
    std::memcpy(rgba, image.row(y), image.row_bytes());
  });
}

Bytes jpeg_of_rows(std::uint32_t width, std::uint32_t height, const JpegFixture& options,
                   const std::function<void(std::uint32_t y, std::uint8_t* rgba)>& row) {
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = width;
  info.image_height = height;
  info.input_components = 4;
  // The input colour space must be set before jpeg_set_defaults, which derives the component
  // settings from it. For CMYK, the four input bytes are read as C, M, Y, K.
  info.in_color_space = options.cmyk ? JCS_CMYK : JCS_EXT_RGBA;
  jpeg_set_defaults(&info);
  // Changing the output colour space after the defaults turns the four-byte input into a single
  // grey component.
  if (options.grey) jpeg_set_colorspace(&info, JCS_GRAYSCALE);
  jpeg_set_quality(&info, options.quality, TRUE);
  // Sampling factors of 1 on every component turn off chroma subsampling.
  if (!options.subsampled) {
    for (int i = 0; i < info.num_components; ++i) {
      info.comp_info[i].h_samp_factor = info.comp_info[i].v_samp_factor = 1;
    }
  }
  if (options.progressive) jpeg_simple_progression(&info);
  // Custom scans replace the progression set above. info.scan_info points into this vector, so it
  // must live through all writes, which holds since it lasts to the end of the function.
  std::vector<jpeg_scan_info> scans;
  for (const JpegScan& scan : options.scans) {
    // Only components.size() indices are copied into component_index; the rest stay zero.
    jpeg_scan_info& made = scans.emplace_back(jpeg_scan_info{
        static_cast<int>(scan.components.size()), {}, scan.ss, scan.se, scan.ah, scan.al});
    std::copy(scan.components.begin(), scan.components.end(), made.component_index);
  }
  if (!scans.empty()) {
    info.scan_info = scans.data();
    info.num_scans = static_cast<int>(scans.size());
  }
  info.arith_code = options.arithmetic;
  // libjpeg counts restart_interval in MCUs between restart markers, and 0 writes none.
  info.restart_interval = options.restart_interval;
  jpeg_start_compress(&info, TRUE);
  // The marker is written after jpeg_start_compress and before the first scanline, where libjpeg
  // accepts extra markers. It is an APP1 segment holding a big-endian block with the six-byte
  // prefix.
  if (options.orientation != 0) {
    const Bytes exif = exif_with_orientation(options.orientation, true, true);
    jpeg_write_marker(&info, JPEG_APP0 + 1, exif.data(), static_cast<unsigned>(exif.size()));
  }
  Bytes rgba(std::size_t{width} * 4);
  // Rows are requested in order from 0 to height - 1, one per call, into the same buffer.
  while (info.next_scanline < info.image_height) {
    row(info.next_scanline, rgba.data());
    if (options.cmyk) {
      for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;  // inverted: no black
    }
    JSAMPROW pointer = rgba.data();
    jpeg_write_scanlines(&info, &pointer, 1);
  }
  // buffer and size are complete only after jpeg_finish_compress; the bytes are copied out and the
  // libjpeg buffer released with free.
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  Bytes bytes(buffer, buffer + size);
  std::free(buffer);
  return bytes;
}

Bytes png_file(const RgbaImage& image, const PngFixture& options) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  Bytes out;
  write_png_into(png, out);
  // Any colour other than grey, grey_alpha and rgb is written as RGBA.
  const int colour_type = options.colour == PngColour::grey         ? PNG_COLOR_TYPE_GRAY
                          : options.colour == PngColour::grey_alpha ? PNG_COLOR_TYPE_GRAY_ALPHA
                          : options.colour == PngColour::rgb        ? PNG_COLOR_TYPE_RGB
                                                                    : PNG_COLOR_TYPE_RGBA;
  png_set_IHDR(png, info, image.width, image.height, options.bit_depth, colour_type,
               options.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  Bytes exif;
  if (options.orientation != 0) {
    // Set before png_write_info, so the eXIf chunk goes out ahead of the image data.
    exif = exif_with_orientation(options.orientation);
    png_set_eXIf_1(png, info, static_cast<png_uint_32>(exif.size()), exif.data());
  }
  png_write_info(png, info);
  const int channels = options.colour == PngColour::grey         ? 1
                       : options.colour == PngColour::grey_alpha ? 2
                       : options.colour == PngColour::rgb        ? 3
                                                                 : 4;
  // bit_depth 8 gives one byte per sample and 16 gives two.
  const int sample_bytes = options.bit_depth / 8;
  const std::size_t row_bytes = std::size_t{image.width} * channels * sample_bytes;
  // The whole image is held as one buffer, with a row pointer per line for png_write_image.
  Bytes samples_of_image(row_bytes * image.height);
  std::vector<png_bytep> rows(image.height);
  for (std::uint32_t y = 0; y < image.height; ++y) {
    png_bytep row = rows[y] = samples_of_image.data() + y * row_bytes;
    std::size_t at = 0;
    for (std::uint32_t x = 0; x < image.width; ++x) {
      const std::uint8_t* p = image.at(x, y);
      // Grey and grey-alpha pixels take red as grey and the fourth byte as alpha; rgb uses the
      // first three bytes and RGBA all four. At 16 bits each byte is repeated, so grey-alpha pixel
      // (200, _, _, 128) becomes C8 C8 80 80.
      const std::uint8_t grey_and_alpha[] = {p[0], p[3]};  // grey taken from red
      const std::uint8_t* samples = channels <= 2 ? grey_and_alpha : p;
      for (int c = 0; c < channels; ++c) {
        const std::uint8_t v = samples[c];
        for (int b = 0; b < sample_bytes; ++b) row[at++] = v;  // 16 bits: v * 257
      }
    }
  }
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

Bytes webp_file(const RgbaImage& image, std::uint16_t orientation) {
  std::uint8_t* encoded = nullptr;
  // Lossless encoding keeps every pixel exact, and the row stride passed is image.row_bytes().
  const std::size_t size = WebPEncodeLosslessRGBA(
      image.pixels.data(), static_cast<int>(image.width), static_cast<int>(image.height),
      static_cast<int>(image.row_bytes()), &encoded);
  if (size == 0) throw std::runtime_error("WebP encoding failed");
  // libwebp's buffer is copied and freed with WebPFree before any muxing.
  Bytes bytes(encoded, encoded + size);
  WebPFree(encoded);
  if (orientation == 0) return bytes;
  // Orientation goes into an EXIF chunk added by the mux. The last argument 1 on both setters
  // makes the mux copy the picture and the block.
  WebPMux* mux = WebPMuxNew();
  const WebPData picture{bytes.data(), bytes.size()};
  // WebP gets a little-endian ("II") block.
  const Bytes exif = exif_with_orientation(orientation, false);
  const WebPData exif_data{exif.data(), exif.size()};
  WebPData assembled{nullptr, 0};
  if (WebPMuxSetImage(mux, &picture, 1) != WEBP_MUX_OK ||
      WebPMuxSetChunk(mux, "EXIF", &exif_data, 1) != WEBP_MUX_OK ||
      WebPMuxAssemble(mux, &assembled) != WEBP_MUX_OK) {
    throw std::runtime_error("WebP muxing failed");
  }
  Bytes with_exif(assembled.bytes, assembled.bytes + assembled.size);
  // The assembled file is copied out before its buffer and the mux are released.
  WebPDataClear(&assembled);
  WebPMuxDelete(mux);
  return with_exif;
}

Bytes tiff_file(const RgbaImage& image, const TiffFixture& options) {
  // libtiff writes to a path here, so the file goes into a temporary folder and is read back after
  // TIFFClose has flushed it.
  TempFolder folder;
  const std::string path = folder / "fixture.tif";
  TIFF* tiff = TIFFOpen(path.c_str(), "w");
  if (!tiff) throw std::runtime_error("TIFFOpen failed");
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, image.width);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, image.height);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, options.bits);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, options.samples);
  // One sample is written as grey; three or four samples as RGB, with the fourth marked as
  // unassociated alpha below.
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC,
               options.samples == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
  const TileShape tile = tile_shape(options.tile_size, options.tile_length);
  if (options.tile_size != 0) {
    set_tile_shape(tiff, tile);
  } else {
    // rows_per_strip 0 puts the whole image in one strip.
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP,
                 options.rows_per_strip != 0 ? options.rows_per_strip : image.height);
  }
  if (options.samples == 4) {
    const std::uint16_t extra = EXTRASAMPLE_UNASSALPHA;
    TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &extra);
  }
  if (options.orientation != 0) TIFFSetField(tiff, TIFFTAG_ORIENTATION, options.orientation);
  const int sample_bytes = options.bits / 8;
  Bytes row(std::size_t{image.width} * options.samples * sample_bytes);
  Bytes tile_rows;
  for (std::uint32_t y = 0; y < image.height; ++y) {
    std::size_t at = 0;
    for (std::uint32_t x = 0; x < image.width; ++x) {
      // Samples are the first options.samples bytes of each RGBA pixel, so 1 takes red only, 3
      // drops alpha and 4 keeps it.
      for (int c = 0; c < options.samples; ++c) {
        const std::uint8_t v = image.at(x, y)[c];
        if (sample_bytes == 1) {
          row[at++] = v;
        } else {
          // 16-bit values scale by 257, so 255 maps to 65535, then add sixteen_bit_offset and
          // clamp. 255 with offset 10 stays 65535, 0 with offset -5 stays 0, and 100 with offset 3
          // gives 25703.
          const std::uint16_t wide = static_cast<std::uint16_t>(
              std::clamp(v * 257 + options.sixteen_bit_offset, 0, 65535));
          std::memcpy(&row[at], &wide, 2);  // native byte order, as libtiff expects
          at += 2;
        }
      }
    }
    // Tiled output needs all rows before the first tile, so rows are gathered; strip output writes
    // each scanline as soon as it is made.
    if (options.tile_size != 0) {
      tile_rows.insert(tile_rows.end(), row.begin(), row.end());
    } else if (TIFFWriteScanline(tiff, row.data(), y, 0) < 0) {
      throw std::runtime_error("TIFF write failed");
    }
  }
  // row.size() / image.width is the bytes per pixel: samples times sample bytes.
  if (options.tile_size != 0)
    write_tiles(tiff, tile_rows, image.width, image.height, row.size() / image.width, tile);
  TIFFClose(tiff);
  return read_whole_file(path);
}

Bytes sample_tiff(const Bytes& samples, const SampleTiffFixture& options) {
  // colour counts the colour channels, and alpha adds one more.
  const int colour = options.colour == TiffColour::grey  ? 1
                     : options.colour == TiffColour::rgb ? 3
                                                         : 4;
  const int channels = colour + (options.alpha ? 1 : 0);
  const std::size_t sample_bytes = options.bits / 8;
  const std::size_t pixels = std::size_t{options.width} * options.height;
  // samples holds interleaved pixels, row by row, and its size must match exactly. A 2x2 RGB image
  // with alpha at 16 bits needs 4 * 4 * 2 = 32 bytes.
  if (samples.size() != pixels * channels * sample_bytes)
    throw std::invalid_argument("sample_tiff: wrong number of samples");
  TempFolder folder;
  const std::string path = folder / "samples.tif";
  // The libtiff mode letters 'b' and 'l' force big- or little-endian byte order in the file.
  TIFF* tiff = TIFFOpen(path.c_str(), options.big_endian ? "wb" : "wl");
  if (!tiff) throw std::runtime_error("TIFFOpen failed");
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, options.width);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, options.height);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, options.bits);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, channels);
  TIFFSetField(tiff, TIFFTAG_SAMPLEFORMAT,
               options.floating_point ? SAMPLEFORMAT_IEEEFP : SAMPLEFORMAT_UINT);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC,
               colour == 1   ? PHOTOMETRIC_MINISBLACK
               : colour == 3 ? PHOTOMETRIC_RGB
                             : PHOTOMETRIC_SEPARATED);
  // Four colour channels are written as separated CMYK.
  if (colour == 4) TIFFSetField(tiff, TIFFTAG_INKSET, INKSET_CMYK);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG,
               options.separate_planes ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
  // Asking for a predictor switches compression to Deflate. Floating-point data gets the
  // floating-point predictor, integers the horizontal one.
  TIFFSetField(tiff, TIFFTAG_COMPRESSION,
               options.predictor ? COMPRESSION_ADOBE_DEFLATE : COMPRESSION_LZW);
  if (options.predictor) {
    TIFFSetField(tiff, TIFFTAG_PREDICTOR,
                 options.floating_point ? PREDICTOR_FLOATINGPOINT : PREDICTOR_HORIZONTAL);
  }
  if (options.alpha) {
    const std::uint16_t extra = EXTRASAMPLE_UNASSALPHA;
    TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &extra);
  }
  const TileShape tile = tile_shape(options.tile_size, options.tile_length);
  if (options.tile_size != 0) {
    set_tile_shape(tiff, tile);
  } else {
    // rows_per_strip is passed through as given.
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, options.rows_per_strip);
  }
  // Each plane holds all of a pixel's samples, or one of them.
  const int planes = options.separate_planes ? channels : 1;
  // A separate plane holds one sample per pixel; a contiguous one holds the whole pixel.
  const std::size_t plane_pixel_bytes = sample_bytes * (options.separate_planes ? 1 : channels);
  for (int plane = 0; plane < planes; ++plane) {
    Bytes rows(pixels * plane_pixel_bytes);
    for (std::size_t i = 0; i < pixels; ++i) {
      // For separate planes, plane p copies sample p of each pixel from offset (i * channels + p)
      // * sample_bytes, so for 8-bit RGB the green plane reads bytes 1, 4, 7 and on. For
      // contiguous data the single pass copies whole pixels, reproducing samples.
      std::memcpy(&rows[i * plane_pixel_bytes], &samples[(i * channels + plane) * sample_bytes],
                  plane_pixel_bytes);
    }
    // The plane index is the sample argument of libtiff's tile and scanline writes.
    const auto sample = static_cast<std::uint16_t>(plane);
    if (options.tile_size != 0) {
      write_tiles(tiff, rows, options.width, options.height, plane_pixel_bytes, tile, sample);
      continue;
    }
    for (std::uint32_t y = 0; y < options.height; ++y) {
      if (TIFFWriteScanline(tiff, &rows[std::size_t{y} * options.width * plane_pixel_bytes], y,
                            sample) < 0)
        throw std::runtime_error("TIFF write failed");
    }
  }
  TIFFClose(tiff);
  return read_whole_file(path);
}

Bytes bilevel_png(std::uint32_t width, std::uint32_t height) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  Bytes out;
  write_png_into(png, out);
  // libpng's default width and height limits are lifted so very large images can be written.
  png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);  // no limit on width or height
  png_set_IHDR(png, info, width, height, 1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // zlib's fastest level keeps large images quick to encode.
  png_set_compression_level(png, 1);
  png_write_info(png, info);
  // One packed row is reused, so memory stays at one row however tall the image; width 10 needs 2
  // bytes.
  Bytes row((width + 7) / 8);
  for (std::uint32_t y = 0; y < height; ++y) {
    bilevel_row(row, y);
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

Bytes grey_png_header(std::uint32_t width, std::uint32_t height, int bit_depth, bool interlaced) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  Bytes out;
  write_png_into(png, out);
  png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
  png_set_IHDR(png, info, width, height, bit_depth, PNG_COLOR_TYPE_GRAY,
               interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // Only the signature and header chunks are written. The struct is then destroyed without image
  // rows or an end chunk.
  png_write_info(png, info);
  png_destroy_write_struct(&png, &info);
  // The start of an image data chunk, where a reader has the header and stops to check it.
  const std::uint8_t data_chunk[] = {0, 0, 0x10, 0, 'I', 'D', 'A', 'T'};
  out.insert(out.end(), std::begin(data_chunk), std::end(data_chunk));
  return out;
}

Bytes codec_tiff(const CodecTiffFixture& options) {
  TempFolder folder;
  const std::string path = folder / "codec.tif";
  TIFF* tiff = TIFFOpen(path.c_str(), "w");
  // Fixed at 96 by 64 pixels in 16-row strips, which makes four strips.
  constexpr std::uint32_t kWidth = 96, kHeight = 64;
  const bool bilevel = options.bilevel;
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, kWidth);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, kHeight);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, bilevel ? 1 : 8);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, bilevel ? 1 : 3);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, options.compression);
  TIFFSetField(tiff, TIFFTAG_FILLORDER, options.fill_order);
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 16);
  const bool jpeg = options.compression == COMPRESSION_JPEG;
  // Bilevel data stores 0 as white, and JPEG output uses YCbCr storage.
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC,
               bilevel ? PHOTOMETRIC_MINISWHITE
               : jpeg  ? PHOTOMETRIC_YCBCR
                       : PHOTOMETRIC_RGB);
  // JPEGCOLORMODE_RGB makes libtiff accept RGB scanlines and convert them to YCbCr itself.
  if (jpeg) TIFFSetField(tiff, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
  if (options.predictor) TIFFSetField(tiff, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
  // A run of xmp_bytes spaces forms an XMP packet of that size, attached only when nonzero.
  const Bytes xmp(options.xmp_bytes, ' ');
  if (!xmp.empty()) TIFFSetField(tiff, TIFFTAG_XMLPACKET, options.xmp_bytes, xmp.data());
  // Bilevel rows pack 8 pixels per byte, 12 bytes in all; colour rows hold 3 bytes per pixel, 288
  // bytes.
  Bytes row(bilevel ? kWidth / 8 : kWidth * 3);
  for (std::uint32_t y = 0; y < kHeight; ++y) {
    for (std::size_t i = 0; i < row.size(); ++i) {
      // Bilevel bytes alternate along the row, and the pattern flips every 8 rows. Colour bytes
      // are i + 3y cut to 8 bits, so y 63 and i 100 give 289, stored as 33.
      row[i] = bilevel ? ((y / 8 + i) % 2 ? 0xFF : 0x00) : static_cast<std::uint8_t>(i + 3 * y);
    }
    TIFFWriteScanline(tiff, row.data(), y, 0);
  }
  TIFFClose(tiff);
  return read_whole_file(path);
}

Bytes bilevel_tiff(std::uint32_t width, std::uint32_t height) {
  // Writes a single-sample, one-bit PackBits file in 64-row strips, filled with bilevel_row's
  // chequerboard one row at a time. The fields not named here keep their TiffFields values.
  return tiff_written({.width = width,
                       .height = height,
                       .bits_per_sample = 1,
                       .compression = COMPRESSION_PACKBITS,
                       .rows_per_strip = 64},
                      [&](TIFF* tiff) {
                        Bytes row((width + 7) / 8);
                        for (std::uint32_t y = 0; y < height; ++y) {
                          bilevel_row(row, y);
                          if (TIFFWriteScanline(tiff, row.data(), y, 0) < 0)
                            throw std::runtime_error("TIFF write failed");
                        }
                      });
}

// Sets the basic fields, then lets write add any other fields and the image data before the file
// is closed and read back.
Bytes tiff_written(const TiffFields& fields, const std::function<void(TIFF*)>& write) {
  TempFolder folder;
  const std::string path = folder / "fixture.tif";
  TIFF* tiff = TIFFOpen(path.c_str(), "w");
  if (!tiff) throw std::runtime_error("TIFFOpen failed");
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, fields.width);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, fields.height);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, fields.bits_per_sample);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, fields.samples_per_pixel);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, fields.photometric);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, fields.compression);
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, fields.rows_per_strip);
  try {
    write(tiff);
  } catch (...) {
    TIFFClose(tiff);
    throw;
  }
  TIFFClose(tiff);
  return read_whole_file(path);
}

void write_file(const std::string& path, const Bytes& bytes) {
  // The stream is checked after writing, so a failure to open or to write throws with the path.
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

Bytes read_whole_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  // Reads to end of file; an empty file gives an empty vector.
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

}  // namespace varaza::testing
