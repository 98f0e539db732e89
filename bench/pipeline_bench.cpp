// varaza-bench-pipeline [RUNS] [MAX_DIMENSION]: process_and_encode on a generated 6000 x 4000
// photo-like JPEG (quality 92, 4:2:0) against the libjpeg-turbo floor for the same job:
// decoding that file and encoding the fitted photo (2048 pixels unless MAX_DIMENSION says
// otherwise) and a 480-pixel JPEG. Also times each stage on its own and reports the pipeline's peak
// memory. The last line holds both medians and their ratio.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "imaging/decode.hpp"
#include "imaging/encode_jpeg.hpp"
#include "imaging/fit_image.hpp"
#include "imaging/read_file.hpp"
#include "publish/process_and_encode.hpp"
#include "support/image_fixtures.hpp"
#include "watermark/apply_watermark.hpp"

namespace {

using namespace varaza;
using namespace varaza::publish;
using namespace varaza::watermark;
using varaza::imaging::encode_jpeg;
using varaza::imaging::fit_image;
using varaza::imaging::RgbaImage;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kWidth = 6000;
constexpr std::uint32_t kHeight = 4000;
constexpr std::uint32_t kDefaultMaxDimension = 2048;

// A deterministic hash in [0, 1) standing in for sensor noise and fine texture.
float noise(std::uint32_t x, std::uint32_t y) {
  std::uint32_t h = x * 374761393u + y * 668265263u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return static_cast<float>((h ^ (h >> 16)) & 0xFFFF) / 65536.0f;
}

// Smooth sky-to-ground gradients, soft shapes, some hard edges and grain: roughly the
// entropy of a real photo, written row by row so the generator never holds the image.
void write_photo(const std::string& path) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) std::exit(1);
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, out);
  info.image_width = kWidth;
  info.image_height = kHeight;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);  // 4:2:0
  jpeg_set_quality(&info, 92, TRUE);
  jpeg_start_compress(&info, TRUE);
  std::vector<std::uint8_t> row(kWidth * 3);
  for (std::uint32_t y = 0; y < kHeight; ++y) {
    const float fy = static_cast<float>(y) / kHeight;
    for (std::uint32_t x = 0; x < kWidth; ++x) {
      const float fx = static_cast<float>(x) / kWidth;
      const float shape =
          std::sin(fx * 17.0f + std::sin(fy * 9.0f) * 2.0f) * std::cos(fy * 13.0f - fx * 5.0f);
      const float detail =
          std::sin(fx * 410.0f + fy * 230.0f) * std::sin(fy * 370.0f - fx * 120.0f);
      const bool edge = std::fmod(fx * 23.0f + fy * 7.0f, 1.0f) < 0.06f;
      const float grain = (noise(x, y) - 0.5f) * 44.0f;
      const float base = edge ? 40.0f : 120.0f + 70.0f * shape + 25.0f * detail;
      const float rgb[3] = {base + 60.0f * (1 - fy) + grain, base * 0.9f + 40.0f * fx + grain,
                            base * 0.7f + 90.0f * (1 - fy) * (1 - fx) + grain};
      for (int c = 0; c < 3; ++c)
        row[x * 3 + c] = static_cast<std::uint8_t>(std::clamp(rgb[c], 0.0f, 255.0f));
    }
    JSAMPROW pointer = row.data();
    jpeg_write_scanlines(&info, &pointer, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::fclose(out);
}

// The floor's decode: the whole file into RGB with libjpeg-turbo's defaults.
std::size_t decode_whole(const std::vector<std::uint8_t>& file, std::vector<std::uint8_t>& pixels) {
  jpeg_decompress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, file.data(), file.size());
  jpeg_read_header(&info, TRUE);
  jpeg_start_decompress(&info);
  const std::size_t stride = std::size_t{info.output_width} * info.output_components;
  pixels.resize(stride * info.output_height);
  while (info.output_scanline < info.output_height) {
    JSAMPROW rows[16];
    for (int i = 0; i < 16; ++i) rows[i] = pixels.data() + (info.output_scanline + i) * stride;
    jpeg_read_scanlines(&info, rows,
                        std::min<JDIMENSION>(16, info.output_height - info.output_scanline));
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return pixels.size();
}

double elapsed_ms(const std::function<void()>& job) {
  const auto start = Clock::now();
  job();
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// Resident-set figures of this process, in bytes, from /proc/self/status.
long status_bytes(const char* field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(field, 0) == 0)
      return std::atol(line.c_str() + std::string(field).size()) * 1024;
  }
  return -1;
}

void reset_peak_memory() { std::ofstream("/proc/self/clear_refs") << "5"; }

RgbaImage decoded_jpeg(const std::vector<std::uint8_t>& bytes) {
  auto decoded = imaging::decode_image(imaging::ImageFormat::jpeg, bytes);
  if (!decoded) std::exit(1);
  return std::move(decoded->image);
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
  // A fit of at most a third of the photo (900 here, say) lets the decoder work at a reduced scale.
  const std::uint32_t max_dimension =
      argc > 2 ? static_cast<std::uint32_t>(std::max(1, std::atoi(argv[2]))) : kDefaultMaxDimension;
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("varaza-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const FilePath path = FilePath::from_text((folder / "photo.jpg").string()).value();
  write_photo(path.text());
  std::printf("photo: %u x %u, %ju bytes, %d runs each\n", kWidth, kHeight,
              static_cast<std::uintmax_t>(std::filesystem::file_size(path.text())), runs);

  const WatermarkPreset preset{WatermarkContent{WatermarkText{"\xC2\xA9 Varaza Studio"}},
                               {WatermarkPosition::bottomRight},
                               0.5f,
                               0.3f,
                               0.03f,
                               max_dimension};
  EncodedPhoto encoded;
  const auto pipeline = [&] {
    auto result = process_and_encode(path, preset, {});
    if (!result) {
      std::fprintf(stderr, "%s\n", result.error().to_json_text().c_str());
      std::exit(1);
    }
    encoded = std::move(*result);
  };

  const long resident_before = status_bytes("VmRSS:");
  reset_peak_memory();
  pipeline();  // also warms the thread pools up
  const long peak = status_bytes("VmHWM:") - resident_before;

  // The floor encodes the pipeline's own output sizes and content.
  const RgbaImage photo = decoded_jpeg(encoded.photo);
  const RgbaImage thumbnail = decoded_jpeg(encoded.thumbnail);
  auto file = imaging::read_file(path);
  std::vector<std::uint8_t> pixels;
  const auto floor = [&] {
    decode_whole(*file, pixels);
    // Quality 90, 4:4:4, as the pipeline writes them.
    testing::jpeg_file(photo, {.quality = 90});
    testing::jpeg_file(thumbnail, {.quality = 90});
  };
  floor();
  // Alternating the two spreads any change in the machine's load over both alike.
  std::vector<double> pipeline_times, floor_times;
  for (int i = 0; i < runs; ++i) {
    pipeline_times.push_back(elapsed_ms(pipeline));
    floor_times.push_back(elapsed_ms(floor));
  }
  const double pipeline_ms = median(pipeline_times);
  const double floor_ms = median(floor_times);

  // The stages one after another, each timed on its own (the pipeline overlaps some).
  std::vector<double> decode_times, watermark_times, photo_times, thumbnail_times;
  auto source = imaging::ByteSource::open(path);
  for (int i = 0; i < runs; ++i) {
    RgbaImage fitted;
    decode_times.push_back(elapsed_ms([&] {
      fitted = std::move(
          imaging::decode_fitted(imaging::ImageFormat::jpeg, *source, max_dimension)->image);
    }));
    RgbaImage watermarked;
    watermark_times.push_back(elapsed_ms(
        [&] { watermarked = std::move(*apply_watermark(std::move(fitted), preset, {})); }));
    photo_times.push_back(elapsed_ms([&] { (void)encode_jpeg(watermarked, path.text()); }));
    thumbnail_times.push_back(elapsed_ms(
        [&] { (void)encode_jpeg(fit_image(watermarked, kThumbnailSize), path.text()); }));
  }
  std::printf(
      "stages (medians): decode and fit %.1f ms, watermark %.1f ms, photo JPEG %.1f ms, "
      "thumbnail %.1f ms\n",
      median(decode_times), median(watermark_times), median(photo_times), median(thumbnail_times));

  const double decoded_rgba = 4.0 * kWidth * kHeight;
  std::printf("outputs: %u x %u photo (%zu bytes), %u x %u thumbnail (%zu bytes)\n", photo.width,
              photo.height, encoded.photo.size(), thumbnail.width, thumbnail.height,
              encoded.thumbnail.size());
  std::printf(
      "peak memory of process_and_encode: %.1f MB = %.2f x the decoded RGBA size (%.1f MB)\n",
      peak / 1e6, peak / decoded_rgba, decoded_rgba / 1e6);
  std::filesystem::remove_all(folder);
  std::printf("median process_and_encode %.1f ms, median libjpeg-turbo floor %.1f ms, ratio %.3f\n",
              pipeline_ms, floor_ms, pipeline_ms / floor_ms);
  return 0;
}
