// Times face detection on the astronaut photo at 512 x 512 and enlarged to 2048 x 2048, with all
// processors and with one, plus the building of the detector.
//
//   varaza-bench-face [astronaut.png]   (default: the photo fetch-reference-photos.sh fetched)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

#include "face/cascade.hpp"
#include "face/face.hpp"
#include "face/photos.hpp"

namespace {

using namespace varaza;
using Clock = std::chrono::steady_clock;

double median_seconds(int runs, const std::function<void()>& work) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    work();
    times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

void print_faces(const std::vector<FaceBox>& faces) {
  for (const FaceBox& face : faces) {
    std::printf("  (%lld, %lld, %llu, %llu)", static_cast<long long>(face.left), static_cast<long long>(face.top),
                static_cast<unsigned long long>(face.width), static_cast<unsigned long long>(face.height));
  }
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  const auto path = argc > 1 ? std::filesystem::path(argv[1]) : face_test::photos_dir() / "astronaut.png";
  const auto photo = face_test::load_photo(path);
  if (!photo) {
    std::fprintf(stderr, "cannot read %s (tests/face/fetch-reference-photos.sh fetches it)\n", path.c_str());
    return 1;
  }
  const double build = median_seconds(5, [] { FaceDetector::create(); });
  std::printf("building the detector: %.4f s\n", build);

  FaceDetector detector = FaceDetector::create();
  face::Cascade single(face::read_embedded_face_model(), {.workers = 1});
  const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
  for (const int factor : {1, 4}) {
    const face_test::Picture rgba = factor == 1 ? *photo : face_test::enlarge(*photo, factor);
    const face_test::Picture grey = face_test::grey_bt601(rgba);
    std::vector<FaceBox> faces;
    const double all = median_seconds(7, [&] { faces = detector.detect(rgba.rgba()); });
    const double one = median_seconds(3, [&] { single.detect(grey.grey()); });
    std::printf("%d x %d: %.4f s on %u threads, %.4f s on one (grey image)\n", rgba.width, rgba.height, all,
                processors, one);
    print_faces(faces);
  }
  return 0;
}
