#include "imaging/decode.hpp"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

#include "imaging/resample.hpp"
#include "imaging/row_reader.hpp"
#include "runtime/runtime.hpp"

namespace varaza::imaging {
namespace {

// Decoded bands on their way from the decoder to the resampler, at most kMostQueued of
// them so that memory stays a few bands whatever the image's height. Buffers are reused.
// A full queue never stalls the decoder for good: when no one is resampling (both jobs
// may run one after the other on one thread), the decoder resamples a band itself.
struct BandQueue {
  static constexpr std::size_t kMostQueued = 3;

  std::mutex mutex;
  std::condition_variable changed;
  std::deque<std::vector<std::uint8_t>> decoded;
  std::vector<std::vector<std::uint8_t>> spare;
  bool resampling = false;  // a thread is pushing a band into the resampler
  bool finished = false;    // the decoder has stopped, done or failed
  bool abandoned = false;   // the resampler has stopped; decoding on is pointless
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

// Decoding cannot be split, so the resampling of the bands decoded so far runs beside it
// on a second thread: the fit then costs little more than the decoding itself.
Expected<RgbaImage, std::string> stream_fitted(RowReader& reader, Size target,
                                               const RowsFinished& on_rows) {
  const Size source = reader.size();
  // Built by the first job to need it, the resampling one as it starts: its weights, ring
  // and output image are then made beside the decoding of the first band, not before it.
  std::optional<Resampler> resampler;
  std::once_flag built;
  const auto build_resampler = [&] {
    std::call_once(built, [&] { resampler.emplace(source, target, on_rows); });
  };
  BandQueue queue;
  std::optional<std::string> failure;
  const std::size_t row_bytes = std::size_t{source.width} * 4;
  const std::uint32_t band_rows = std::max<std::uint32_t>(1, reader.band_rows());
  // Takes the oldest band into the resampler; called with the lock held and none resampling.
  const auto resample_one = [&](std::unique_lock<std::mutex>& lock) {
    std::vector<std::uint8_t> band = std::move(queue.decoded.front());
    queue.decoded.pop_front();
    queue.resampling = true;
    lock.unlock();
    try {
      build_resampler();
      resampler->push_rows(band.data(), static_cast<std::uint32_t>(band.size() / row_bytes));
    } catch (...) {
      lock.lock();
      queue.resampling = false;
      queue.changed.notify_all();
      throw;
    }
    lock.lock();
    queue.resampling = false;
    queue.spare.push_back(std::move(band));
    queue.changed.notify_all();
  };
  const auto decode_bands = [&] {
    const FlagOnExit done(queue, &BandQueue::finished);
    for (std::uint32_t row = 0; row < source.height; row += band_rows) {
      const std::uint32_t count = std::min(band_rows, source.height - row);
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
      std::unique_lock lock(queue.mutex);
      queue.decoded.push_back(std::move(band));
      queue.changed.notify_all();
      while (queue.decoded.size() > BandQueue::kMostQueued && !queue.abandoned) {
        if (queue.resampling)
          queue.changed.wait(lock);
        else
          resample_one(lock);
      }
    }
  };
  const auto resample_bands = [&] {
    const FlagOnExit done(queue, &BandQueue::abandoned);
    build_resampler();
    std::unique_lock lock(queue.mutex);
    for (;;) {
      queue.changed.wait(lock, [&] {
        return (!queue.decoded.empty() && !queue.resampling) ||
               (queue.finished && !queue.resampling);
      });
      if (queue.decoded.empty()) return;
      resample_one(lock);
    }
  };
  // Either job may run on either thread, or both one after the other on this one.
  runtime::parallel_for(2, [&](std::size_t job) { job == 0 ? decode_bands() : resample_bands(); });
  if (failure) return unexpected(std::move(*failure));
  return resampler->finish();
}

Expected<RgbaImage, std::string> read_whole(RowReader& reader, const RowsFinished& on_rows) {
  const Size size = reader.size();
  RgbaImage image = RgbaImage::blank(size.width, size.height);
  Expected<void, std::string> read;
  if (size.height > 0) read = reader.read_rows(image.pixels.data(), size.height);
  return std::move(read).transform([&] {
    if (on_rows) on_rows(image, 0, size.height);
    return std::move(image);
  });
}

}  // namespace

Expected<std::unique_ptr<RowReader>, std::string> open_row_reader(ImageFormat format,
                                                                  const ByteSource& source) {
  switch (format) {
    case ImageFormat::jpeg: return open_jpeg_reader(source);
    case ImageFormat::png: return open_png_reader(source);
    case ImageFormat::webp: return open_webp_reader(source);
    case ImageFormat::tiff: return open_tiff_reader(source);
  }
  return unexpected(std::string("unknown image format"));
}

Expected<DecodedImage, std::string> decode_image(ImageFormat format, const ByteSource& source) {
  return decode_fitted(format, source, 0);
}

Expected<DecodedImage, std::string> decode_image(ImageFormat format,
                                                 std::span<const std::uint8_t> bytes) {
  return decode_fitted(format, ByteSource::of(bytes), 0);
}

FittedDecoder::FittedDecoder(std::unique_ptr<RowReader> reader, Size target)
    : reader_(std::move(reader)), target_(target) {}
FittedDecoder::FittedDecoder(FittedDecoder&&) noexcept = default;
FittedDecoder& FittedDecoder::operator=(FittedDecoder&&) noexcept = default;
FittedDecoder::~FittedDecoder() = default;

Expected<FittedDecoder, std::string> FittedDecoder::open(ImageFormat format,
                                                         const ByteSource& source,
                                                         std::uint32_t max) {
  return open_row_reader(format, source).transform([&](std::unique_ptr<RowReader> reader) {
    const Size target = fit_size(reader->size(), max);
    if (target != reader->size()) reader->prepare_fit(target);
    return FittedDecoder(std::move(reader), target);
  });
}

Orientation FittedDecoder::orientation() const { return reader_->orientation(); }

Expected<DecodedImage, std::string> FittedDecoder::decode(const RowsFinished& on_rows) {
  const Orientation orientation = reader_->orientation();
  auto image = target_ == reader_->size() ? read_whole(*reader_, on_rows)
                                          : stream_fitted(*reader_, target_, on_rows);
  return std::move(image).transform([&](RgbaImage fitted) {
    return DecodedImage{std::move(fitted), orientation};
  });
}

Expected<DecodedImage, std::string> decode_fitted(ImageFormat format, const ByteSource& source,
                                                  std::uint32_t max) {
  return FittedDecoder::open(format, source, max).and_then([](FittedDecoder decoder) {
    return decoder.decode();
  });
}

Expected<DecodedImage, std::string> decode_fitted(ImageFormat format,
                                                  std::span<const std::uint8_t> bytes,
                                                  std::uint32_t max) {
  return decode_fitted(format, ByteSource::of(bytes), max);
}

}  // namespace varaza::imaging
