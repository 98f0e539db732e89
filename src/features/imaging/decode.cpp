#include "imaging/decode.hpp"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

#include "imaging/decoders.hpp"
#include "imaging/jpeg_reader.hpp"
#include "imaging/resample.hpp"
#include "runtime/runtime.hpp"

namespace varaza::imaging {
namespace {

// Source rows decoded per step while streaming into the resampler.
constexpr std::uint32_t kStreamRows = 128;

// Decoded bands on their way from the decoder to the resampler. Buffers are reused, and
// the decoder never waits for room: whichever thread runs it, it always finishes.
struct BandQueue {
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<std::vector<std::uint8_t>> decoded;
  std::vector<std::vector<std::uint8_t>> spare;
  bool finished = false;   // the decoder has stopped, done or failed
  bool abandoned = false;  // the resampler has stopped; decoding on is pointless
};

// Sets one of the queue's flags however the job holding it ends, even by an exception,
// so the other job never waits for it in vain.
class FlagOnExit {
 public:
  FlagOnExit(BandQueue& queue, bool BandQueue::*flag) : queue_(queue), flag_(flag) {}
  ~FlagOnExit() {
    std::lock_guard lock(queue_.mutex);
    queue_.*flag_ = true;
    queue_.changed.notify_all();
  }

 private:
  BandQueue& queue_;
  bool BandQueue::*flag_;
};

// Decoding a JPEG cannot be split, so the resampling of the bands decoded so far runs
// beside it on a second thread: the fit then costs little more than the decoding itself.
Expected<DecodedImage, std::string> decode_jpeg_fitted(std::span<const std::uint8_t> bytes,
                                                       std::uint32_t max) {
  JpegReader reader;
  if (auto opened = reader.open(bytes); !opened) return unexpected(std::move(opened).error());
  const Size source{reader.width(), reader.height()};
  const Size target = fit_size(source, max);
  if (target == source) {
    DecodedImage decoded{RgbaImage::blank(source.width, source.height), reader.orientation()};
    if (auto read = reader.read_rows(decoded.image.pixels.data(), source.height); !read) {
      return unexpected(std::move(read).error());
    }
    return decoded;
  }

  Resampler resampler(source, target);
  BandQueue queue;
  std::optional<std::string> failure;
  const std::size_t row_bytes = std::size_t{source.width} * 4;
  const auto decode_bands = [&] {
    const FlagOnExit done(queue, &BandQueue::finished);
    for (std::uint32_t row = 0; row < source.height; row += kStreamRows) {
      const std::uint32_t count = std::min(kStreamRows, source.height - row);
      std::vector<std::uint8_t> band;
      {
        std::lock_guard lock(queue.mutex);
        if (queue.abandoned) return;
        if (!queue.spare.empty()) {
          band = std::move(queue.spare.back());
          queue.spare.pop_back();
        }
      }
      band.resize(count * row_bytes);
      if (auto read = reader.read_rows(band.data(), count); !read) {
        failure = std::move(read).error();
        return;
      }
      std::lock_guard lock(queue.mutex);
      queue.decoded.push_back(std::move(band));
      queue.changed.notify_all();
    }
  };
  const auto resample_bands = [&] {
    const FlagOnExit done(queue, &BandQueue::abandoned);
    std::unique_lock lock(queue.mutex);
    for (;;) {
      queue.changed.wait(lock, [&] { return !queue.decoded.empty() || queue.finished; });
      if (queue.decoded.empty()) return;
      std::vector<std::uint8_t> band = std::move(queue.decoded.front());
      queue.decoded.pop_front();
      lock.unlock();
      resampler.push_rows(band.data(), static_cast<std::uint32_t>(band.size() / row_bytes));
      lock.lock();
      queue.spare.push_back(std::move(band));
    }
  };
  // Either job may run on either thread, or both one after the other on this one.
  runtime::parallel_for(2, [&](std::size_t job) { job == 0 ? decode_bands() : resample_bands(); });
  if (failure) return unexpected(std::move(*failure));
  return DecodedImage{resampler.finish(), reader.orientation()};
}

}  // namespace

Expected<DecodedImage, std::string> decode_jpeg(std::span<const std::uint8_t> bytes) {
  return decode_jpeg_fitted(bytes, 0);
}

Expected<DecodedImage, std::string> decode_image(ImageFormat format,
                                                 std::span<const std::uint8_t> bytes) {
  switch (format) {
    case ImageFormat::jpeg: return decode_jpeg(bytes);
    case ImageFormat::png: return decode_png(bytes);
    case ImageFormat::webp: return decode_webp(bytes);
    case ImageFormat::tiff: return decode_tiff(bytes);
  }
  return unexpected(std::string("unknown image format"));
}

Expected<DecodedImage, std::string> decode_fitted(ImageFormat format,
                                                  std::span<const std::uint8_t> bytes,
                                                  std::uint32_t max) {
  if (format == ImageFormat::jpeg) return decode_jpeg_fitted(bytes, max);
  auto decoded = decode_image(format, bytes);
  if (!decoded) return decoded;
  const Size target = fit_size(size_of(decoded->image), max);
  if (target != size_of(decoded->image)) decoded->image = resample(decoded->image, target);
  return decoded;
}

}  // namespace varaza::imaging
