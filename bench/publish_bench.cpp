// Publishing 50 photos of 6000 x 4000 to the fake service on 127.0.0.1 with maxDimension
// 2048, against the sum of the per-photo process_and_encode times measured in the same
// run. The last line gives the ratio (the goal is at most 1.15).
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "publish/process_and_encode.hpp"
#include "publish/publish_gallery.hpp"
#include "support/fake_service.hpp"
#include "support/image_fixtures.hpp"
#include "support/temp_folder.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// Steady clock time since start, in seconds as a double; wall-clock changes do not affect it.
double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Smooth gradients with some texture, so the JPEG is photo-like rather than flat.
varaza::imaging::RgbaImage photo_like(std::uint32_t width, std::uint32_t height) {
  // Red ramps with x across the 6000-pixel width (x = 3000 gives 127), green waves within 60 of
  // 127, and blue repeats a diagonal stripe every 256 steps.
  return varaza::testing::pattern_image(width, height, [](std::uint32_t x, std::uint32_t y) {
    auto wave = static_cast<std::uint8_t>(127 + 60 * std::sin(x * 0.01) * std::cos(y * 0.013));
    return varaza::testing::Pixel{static_cast<std::uint8_t>(x * 255 / 6000), wave,
                                  static_cast<std::uint8_t>((x * 7 + y * 13) % 256), 255};
  });
}

}  // namespace

int main(int argc, char** argv) {
  // atoi gives 0 for text that is no number; the loop below then adds no copies, but the first
  // photo is still written.
  const int photos = argc > 1 ? std::atoi(argv[1]) : 50;
  varaza::testing::TempFolder folder;
  // The photo is encoded only once; every other file is a byte copy, so each photo costs the same
  // work.
  const std::string first = folder / "photo-000.jpg";
  varaza::testing::write_file(
      first,
      varaza::testing::jpeg_file(photo_like(6000, 4000), {.quality = 92, .subsampled = true}));
  for (int i = 1; i < photos; ++i) {
    char name[32];
    // Three-digit names keep the copies in step with photo-000, e.g. i = 7 gives photo-007.jpg.
    std::snprintf(name, sizeof name, "photo-%03d.jpg", i);
    std::filesystem::copy_file(first, folder / name);
  }

  varaza::publish::PublishArgs args;
  args.publicBaseUrl = "https://view.example";
  args.name = "Benchmark";
  args.sourceFolder = folder.path();
  args.extensions = {"jpg"};
  args.apiKey = "key";
  args.preset.content.value = varaza::watermark::WatermarkText{"Proof copy"};
  args.preset.position.value = varaza::watermark::WatermarkPosition::bottomRight;
  args.preset.opacity = 0.5f;
  args.preset.scale = 0.3f;
  args.preset.margin = 0.03f;
  args.preset.maxDimension = 2048;

  // Each file is processed alone with the same preset, so the sum is the pure image work that the
  // publish run is compared against.
  double processing = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
    auto start = Clock::now();
    auto encoded = varaza::publish::process_and_encode(
        varaza::FilePath::from_text(entry.path().string()).value(), args.preset, {});
    processing += seconds_since(start);
    // The first failure ends the run before any publishing, so the ratio is never taken over a
    // partial sum.
    if (!encoded) {
      std::fprintf(stderr, "processing failed: %s\n", encoded.error().to_json_text().c_str());
      return 1;
    }
  }

  varaza::testing::FakeService service;
  service.on("POST", "/galleries",
             varaza::testing::json_answer(201, R"({"id":"g","accessToken":"t"})"));
  service.on("POST", "/galleries/g/photos", varaza::testing::ScriptedAnswer{.status = 201});
  // The address is known only once the fake service exists, so it is set here, after processing.
  args.serverUrl = service.url();
  auto start = Clock::now();
  auto published =
      varaza::publish::run_publish(args, [](const varaza::publish::PublishProgress&) {});
  double publishing = seconds_since(start);
  if (!published) {
    std::fprintf(stderr, "publish failed: %s\n", published.error().to_json_text().c_str());
    return 1;
  }
  std::printf("photos: %d\nprocess_and_encode sum: %.3f s\npublish run: %.3f s\n", photos,
              processing, publishing);
  // For example, 11.5 s of publishing over 10.0 s of processing prints 1.150, exactly at the goal.
  std::printf("publish / processing ratio: %.3f\n", publishing / processing);
  return 0;
}
