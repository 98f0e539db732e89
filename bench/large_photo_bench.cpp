// varaza-bench-large-photos: peak memory of process_and_encode at maxDimension 2048 for
// photos whose full-size RGBA image would be large: a 23,170 x 23,170 1-bit PNG (the
// largest square the decoded-size limit accepts at a byte a pixel) and a 6000 x 4000
// 16-bit RGB TIFF. Each photo is processed in a fresh process of its own, so memory kept
// by the allocator from making the files counts for nothing.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "publish/process_and_encode.hpp"
#include "support/image_fixtures.hpp"

namespace {

using namespace varaza;
using namespace varaza::publish;
using namespace varaza::watermark;

long status_kib(const char* field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::string(field).size());
  }
  return -1;
}

int measure(const std::string& path) {
  const WatermarkPreset preset{WatermarkContent{WatermarkText{"\xC2\xA9 Varaza Studio"}},
                               {WatermarkPosition::bottomRight},
                               0.5f,
                               0.3f,
                               0.03f,
                               2048};
  const long before = status_kib("VmRSS:");
  const auto start = std::chrono::steady_clock::now();
  auto encoded = process_and_encode(FilePath::from_text(path).value(), preset, {});
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  if (!encoded) {
    std::fprintf(stderr, "%s\n", encoded.error().to_json_text().c_str());
    return 1;
  }
  std::printf("%s: peak %.1f MB above the %.1f MB at start, %.0f ms, photo %zu bytes\n",
              std::filesystem::path(path).filename().c_str(),
              (status_kib("VmHWM:") - before) / 1024.0, before / 1024.0, ms, encoded->photo.size());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--measure") return measure(argv[2]);
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("varaza-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::string png = (folder / "bilevel-23170.png").string();
  const std::string tiff = (folder / "deep-6000x4000.tif").string();
  testing::write_file(png, testing::bilevel_png(23170, 23170));
  testing::write_file(tiff, testing::tiff_file(testing::pattern_image(
                                                   6000, 4000,
                                                   [](std::uint32_t x, std::uint32_t y) {
                                                     return testing::Pixel{
                                                         std::uint8_t(x / 24), std::uint8_t(y / 16),
                                                         std::uint8_t((x ^ y) & 0xFF), 255};
                                                   }),
                                               {.bits = 16}));
  std::printf("decoded RGBA sizes: %.1f MB (PNG), %.1f MB (TIFF)\n", 23170.0 * 23170 * 4 / 1e6,
              6000.0 * 4000 * 4 / 1e6);
  std::fflush(stdout);
  int status = 0;
  for (const std::string& path : {png, tiff}) {
    const pid_t child = ::fork();
    if (child == 0) {
      ::execl("/proc/self/exe", argv[0], "--measure", path.c_str(), static_cast<char*>(nullptr));
      std::_Exit(127);
    }
    int child_status = 0;
    ::waitpid(child, &child_status, 0);
    if (!WIFEXITED(child_status) || WEXITSTATUS(child_status) != 0) status = 1;
  }
  std::filesystem::remove_all(folder);
  return status;
}
