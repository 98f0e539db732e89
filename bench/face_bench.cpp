// Times face detection on the astronaut photo at 512 x 512 and enlarged to 2048 x 2048 (each
// pixel repeated 4 x 4): FaceDetector::detect on the RGBA photo with every processor, and the
// grey-image detection alone on one and on two threads; also the building of the detector.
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

// Runs `work` `runs` times and returns the middle of the sorted times, for example the third of 5
// runs or the fifth of 9; `runs` must be positive.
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

void print_faces(const std::vector<face::FaceBox>& faces) {
  for (const face::FaceBox& face : faces) {
    // The casts let one format print the box fields whatever integer types FaceBox gives them.
    std::printf("  (%lld, %lld, %llu, %llu)", static_cast<long long>(face.left),
                static_cast<long long>(face.top), static_cast<unsigned long long>(face.width),
                static_cast<unsigned long long>(face.height));
  }
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  const auto path =
      argc > 1 ? std::filesystem::path(argv[1]) : face_test::photos_dir() / "astronaut.png";
  const auto photo = face_test::load_photo(path);
  if (!photo) {
    std::fprintf(stderr, "cannot read %s (tests/face/fetch-reference-photos.sh fetches it)\n",
                 path.c_str());
    return 1;
  }
  // Only building is timed here; each detector built is discarded, and the median of five builds
  // is reported.
  const double build = median_seconds(5, [] { face::FaceDetector::create(); });
  std::printf("building the detector: %.4f s\n", build);

  face::FaceDetector detector = face::FaceDetector::create();
  // Both cascades are built from the embedded model with fixed worker counts, so the grey stage
  // can be timed on its own beside the full detector.
  face::Cascade one_thread(face::read_embedded_face_model(), {.workers = 1});
  face::Cascade two_threads(face::read_embedded_face_model(), {.workers = 2});
  // hardware_concurrency may return 0 when it cannot tell, so the printed count is kept at 1 or
  // more.
  const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
  for (const int factor : {1, 4}) {
    // Factor 4 repeats each pixel 4 x 4, turning the 512 x 512 photo into 2048 x 2048.
    const face_test::Picture rgba = factor == 1 ? *photo : face_test::enlarge(*photo, factor);
    // The grey image is made once, outside the timed work, so `one` and `two` measure detection
    // alone.
    const face_test::Picture grey = face_test::grey_bt601(rgba);
    std::vector<face::FaceBox> faces;
    // Only the RGBA runs keep their boxes; the last run's faces are the ones printed.
    const double all = median_seconds(9, [&] { faces = detector.detect(rgba.rgba()); });
    const double one = median_seconds(5, [&] { one_thread.detect(grey.grey()); });
    // The grey runs throw away their results and are used only for time.
    const double two = median_seconds(5, [&] { two_threads.detect(grey.grey()); });
    std::printf(
        "%d x %d: %.4f s on %u processors; grey image on 1 thread %.4f s, on 2 threads %.4f s\n",
        rgba.width, rgba.height, all, processors, one, two);
    print_faces(faces);
  }
  return 0;
}
