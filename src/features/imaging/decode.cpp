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
  // Those queued, one more pushed behind them, and the one being resampled.
  static constexpr std::size_t kMostMade = kMostQueued + 2;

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

// A band of decoded RGBA rows is at most this large, fewer rows than the decoder asks for
// when the image is very wide: a few bands are made, and one band of such an image could
// alone outgrow the decoded-size limit. Photos up to 32,768 pixels wide keep their bands.
constexpr std::uint64_t kMostBandBytes = std::uint64_t{16} << 20;
// And at least this large, as many whole bands of the decoder's as that takes: a band of
// narrow rows, and its hand-over between the two threads, then costs what its pixels do
// and not what its rows do (a picture one pixel wide has millions). A band the decoder asks
// for that is already as large keeps its rows.
constexpr std::uint64_t kLeastBandBytes = std::uint64_t{1} << 20;

// The decoders' own rows beside the RGBA ones, per column: libpng's and libtiff's rows as
// they expand the file's samples, libjpeg's component rows. One buffer in the file's own
// layout (an interlaced PNG, a TIFF strip or row of tiles, a WebP image) is bounded by the
// decoded-size limit instead; what a decoder holds beyond it is its extra_buffer_bytes.
constexpr std::uint64_t kDecoderBytesPerColumn = 32;

std::uint32_t streamed_band_rows(const RowReader& reader) {
  const std::uint64_t row_bytes =
      std::max<std::uint64_t>(std::uint64_t{reader.size().width} * RgbaImage::kChannels, 1);
  const std::uint64_t asked = std::max<std::uint32_t>(1, reader.band_rows());
  const std::uint64_t least = (kLeastBandBytes / row_bytes + asked - 1) / asked * asked;
  const std::uint64_t fitting = std::max<std::uint64_t>(kMostBandBytes / row_bytes, 1);
  return static_cast<std::uint32_t>(std::min(std::max(asked, least), fitting));
}

// The most that decoding `reader`'s rows and fitting them to `target` allocates beside the
// decoder's buffer in the file's own layout: the decoder's buffers beyond it, its rows, the
// RGBA bands (the whole image when it is not fitted) and the resampler.
std::uint64_t working_bytes(const RowReader& reader, Size target) {
  const Size size = reader.size();
  // Beyond any image a decoder's size check lets through, and past which the sums below
  // could wrap.
  if (std::uint64_t{size.width} * size.height > (std::uint64_t{1} << 56)) return UINT64_MAX;
  const std::uint64_t decoder_rows =
      reader.extra_buffer_bytes() + std::uint64_t{size.width} * kDecoderBytesPerColumn;
  const std::uint64_t row_bytes = std::uint64_t{size.width} * RgbaImage::kChannels;
  if (target == size) return decoder_rows + row_bytes * size.height;
  const std::uint32_t band = std::min(streamed_band_rows(reader), size.height);
  const std::uint64_t bands =
      std::min<std::uint64_t>(BandQueue::kMostMade, (std::uint64_t{size.height} + band - 1) / band);
  return decoder_rows + bands * band * row_bytes + Resampler::bytes_needed(size, target);
}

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
  const std::uint32_t band_rows = streamed_band_rows(reader);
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
  return open_with(
      format, source, [max](Size stored) { return fit_size(stored, max); }, true);
}

Expected<FittedDecoder, std::string> FittedDecoder::open_resized(ImageFormat format,
                                                                 const ByteSource& source,
                                                                 const SizeRule& fitted) {
  return open_with(format, source, fitted, false);
}

Expected<FittedDecoder, std::string> FittedDecoder::open_with(ImageFormat format,
                                                              const ByteSource& source,
                                                              const SizeRule& fitted, bool reduce) {
  auto reader = open_row_reader(format, source);
  if (!reader) return unexpected(std::move(reader).error());
  const Size stored = (*reader)->size();
  const Size target = fitted(stored);
  if (reduce && target != stored) (*reader)->prepare_fit(target);
  if (auto fits = check_working_size(stored.width, stored.height, working_bytes(**reader, target));
      !fits) {
    return unexpected(std::move(fits).error());
  }
  return FittedDecoder(std::move(*reader), target);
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
