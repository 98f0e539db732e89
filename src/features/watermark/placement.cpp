/*
 * Chooses the watermark's top-left corner. Corners and center are plain arithmetic; random and
 * automatic draw offsets inside the margins. For automatic, repeated draws keep the one that
 * covers the least face area. Draws come from a Mersenne Twister per thread, seeded with getrandom
 * or, when that falls short, random_device.
 */
#include "watermark/placement.hpp"

#include <sys/random.h>

#include <algorithm>
#include <array>
#include <random>

namespace varaza::watermark {
namespace {

// Total draws, the first one included.
constexpr int kFaceAvoidingDraws = 60;

std::mt19937_64 seeded_generator() {
  std::array<std::uint32_t, 8> seed{};
  // A failed or short read falls back to random_device for all eight words.
  if (getrandom(seed.data(), sizeof seed, 0) != static_cast<ssize_t>(sizeof seed)) {
    std::random_device device;
    for (auto& word : seed) word = device();
  }
  std::seed_seq sequence(seed.begin(), seed.end());
  return std::mt19937_64(sequence);
}

std::int64_t thread_draw(std::int64_t low, std::int64_t high) {
  // Each thread seeds its own generator once, on its first draw, so threads share no generator
  // state.
  thread_local std::mt19937_64 generator = seeded_generator();
  return std::uniform_int_distribution<std::int64_t>(low, high)(generator);
}

// Length of the intersection of [start_a, start_a + length_a) and [start_b, start_b + length_b),
// or 0 if they do not meet. For example, [10,30) and [25,45) give 5.
std::int64_t overlap(std::int64_t start_a, std::int64_t length_a, std::int64_t start_b,
                     std::int64_t length_b) {
  const std::int64_t length =
      std::min(start_a + length_a, start_b + length_b) - std::max(start_a, start_b);
  return std::max<std::int64_t>(length, 0);
}

// Sum over all faces of the area the watermark covers; where faces overlap each other, that area
// is counted once per face.
std::int64_t face_cost(const std::vector<face::FaceBox>& faces, Offset at, std::int64_t width,
                       std::int64_t height) {
  std::int64_t cost = 0;
  for (const face::FaceBox& face : faces) {
    cost += overlap(face.left, static_cast<std::int64_t>(face.width), at.x, width) *
            overlap(face.top, static_cast<std::int64_t>(face.height), at.y, height);
  }
  return cost;
}

}  // namespace

Offset pick_auto_offset(const std::vector<face::FaceBox>& faces, std::uint32_t photo_width,
                        std::uint32_t photo_height, std::uint32_t watermark_width,
                        std::uint32_t watermark_height, std::int64_t margin) {
  return pick_auto_offset(faces, photo_width, photo_height, watermark_width, watermark_height,
                          margin, thread_draw);
}

Offset pick_auto_offset(const std::vector<face::FaceBox>& faces, std::uint32_t photo_width,
                        std::uint32_t photo_height, std::uint32_t watermark_width,
                        std::uint32_t watermark_height, std::int64_t margin,
                        const OffsetDraw& draw) {
  // If the watermark does not fit, the upper bound falls back to the margin, so the draw can only
  // return the margin. For example, a 1000-wide photo, a 300-wide mark and margin 50 give [50,
  // 650].
  const std::int64_t max_x =
      std::max<std::int64_t>(std::int64_t{photo_width} - watermark_width - margin, margin);
  const std::int64_t max_y =
      std::max<std::int64_t>(std::int64_t{photo_height} - watermark_height - margin, margin);
  const auto draw_offset = [&] {
    Offset at;
    // x is drawn before y; a given draw function sees its calls in that order.
    at.x = draw(margin, max_x);
    at.y = draw(margin, max_y);
    return at;
  };
  Offset best = draw_offset();
  // Without faces, the single draw is the answer.
  if (faces.empty()) return best;
  std::int64_t best_cost = face_cost(faces, best, watermark_width, watermark_height);
  // Stops at the first draw that touches no face. The strict < keeps the earliest of any draws
  // with equal cost.
  for (int i = 1; i < kFaceAvoidingDraws && best_cost != 0; ++i) {
    const Offset candidate = draw_offset();
    const std::int64_t cost = face_cost(faces, candidate, watermark_width, watermark_height);
    if (cost < best_cost) {
      best = candidate;
      best_cost = cost;
    }
  }
  return best;
}

Offset place_watermark(WatermarkPosition position, std::uint32_t photo_width,
                       std::uint32_t photo_height, std::uint32_t watermark_width,
                       std::uint32_t watermark_height, std::int64_t margin,
                       const std::vector<face::FaceBox>& faces) {
  // Widened to 64 bits so that the subtractions below can go negative.
  const std::int64_t w = photo_width, h = photo_height;
  const std::int64_t ww = watermark_width, wh = watermark_height;
  switch (position.value) {
    case WatermarkPosition::topLeft: return {margin, margin};
    case WatermarkPosition::topRight: return {w - margin - ww, margin};
    case WatermarkPosition::bottomLeft: return {margin, h - margin - wh};
    case WatermarkPosition::bottomRight: return {w - margin - ww, h - margin - wh};
    // Integer division truncates towards zero; for example (100 - 301) / 2 gives -100.
    case WatermarkPosition::center: return {(w - ww) / 2, (h - wh) / 2};
    case WatermarkPosition::automatic:
      return pick_auto_offset(faces, photo_width, photo_height, watermark_width, watermark_height,
                              margin);
    case WatermarkPosition::random:
      return pick_auto_offset({}, photo_width, photo_height, watermark_width, watermark_height,
                              margin);
  }
  // Reached only for a value outside the listed positions.
  return {margin, margin};
}

}  // namespace varaza::watermark
