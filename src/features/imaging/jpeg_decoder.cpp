#include "imaging/row_reader.hpp"

#include <jerror.h>

#include <csetjmp>
#include <cstdio>

#include "imaging/jpeg_error.hpp"
#include "imaging/jpeg_exif.hpp"
#include "imaging/jpeg_scans.hpp"

namespace varaza::imaging {
namespace {

// libjpeg's progress hook, called as each scan begins and at least once a row of blocks while
// scans are read; `manager` first, so libjpeg's pointer to it is a pointer to the monitor.
struct ScanMonitor {
  jpeg_progress_mgr manager;
  ScanWork work;
  int scan = 0;  // the last one charged

  static void on_progress(j_common_ptr common) {
    auto* info = reinterpret_cast<j_decompress_ptr>(common);
    auto* monitor = reinterpret_cast<ScanMonitor*>(info->progress);
    if (info->input_scan_number == monitor->scan) return;
    monitor->scan = info->input_scan_number;
    auto* trap = reinterpret_cast<JpegErrorTrap*>(common->err);
    {
      // Gone before the jump, which would skip its destructor.
      const auto admitted = monitor->work.admit(scan_of(*info));
      if (admitted) return;
      std::snprintf(trap->message, sizeof trap->message, "%s", admitted.error().c_str());
    }
    std::longjmp(trap->jump, 1);
  }
};

// libjpeg's input from a file, pulled through a buffer as the decoder needs it; it ends
// like libjpeg's own sources: an empty file is an error, a truncated one a warning (which
// the error trap turns into an error).
struct FileInput {
  jpeg_source_mgr manager;  // first, so libjpeg's pointer to it is a pointer to the input
  SequentialReader* reader;
  std::string io_error;
  bool started = false;

  static FileInput& of(j_decompress_ptr info) { return *reinterpret_cast<FileInput*>(info->src); }

  static void init(j_decompress_ptr) {}
  static void term(j_decompress_ptr) {}

  static boolean fill(j_decompress_ptr info) {
    static const JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};
    FileInput& input = of(info);
    auto piece = input.reader->next(std::size_t{1} << 16);
    if (!piece) {
      input.io_error = std::move(piece).error();
      ERREXIT(info, JERR_FILE_READ);
    }
    if (piece->empty()) {
      if (!input.started) ERREXIT(info, JERR_INPUT_EMPTY);
      WARNMS(info, JWRN_JPEG_EOF);
      input.manager.next_input_byte = kEndOfImage;
      input.manager.bytes_in_buffer = 2;
      return TRUE;
    }
    input.started = true;
    input.manager.next_input_byte = piece->data();
    input.manager.bytes_in_buffer = piece->size();
    return TRUE;
  }

  static void skip(j_decompress_ptr info, long count) {
    if (count <= 0) return;
    FileInput& input = of(info);
    const auto n = static_cast<std::size_t>(count);
    if (n <= input.manager.bytes_in_buffer) {
      input.manager.next_input_byte += n;
      input.manager.bytes_in_buffer -= n;
      return;
    }
    input.reader->skip(n - input.manager.bytes_in_buffer);
    input.manager.bytes_in_buffer = 0;
  }
};

class JpegReader final : public RowReader {
 public:
  explicit JpegReader(const ByteSource& source) : reader_(source) {
    info_.err = install_error_trap(trap_);
    jpeg_create_decompress(&info_);
  }
  ~JpegReader() override { jpeg_destroy_decompress(&info_); }
  JpegReader(const JpegReader&) = delete;
  JpegReader& operator=(const JpegReader&) = delete;

  // Reads the header and the EXIF orientation (APP1), checks the decoded-size limit and
  // starts decompressing; from then on the scans' work is charged as each begins.
  Expected<void, std::string> open(const ByteSource& source) {
    if (setjmp(trap_.jump)) return failure();
    if (const auto memory = source.memory()) {
      jpeg_mem_src(&info_, memory->data(), static_cast<unsigned long>(memory->size()));
    } else {
      input_.manager = {nullptr,         0,
                        FileInput::init, FileInput::fill,
                        FileInput::skip, jpeg_resync_to_restart,
                        FileInput::term};
      input_.reader = &reader_;
      info_.src = &input_.manager;
    }
    keep_first_exif(info_, exif_);
    jpeg_read_header(&info_, TRUE);
    orientation_ = exif_orientation(exif_.block());
    monitor_.manager.progress_monitor = ScanMonitor::on_progress;
    const JpegFrame frame = frame_of(info_);
    monitor_.work = ScanWork(frame);
    info_.progress = &monitor_.manager;
    cmyk_ = info_.jpeg_color_space == JCS_CMYK || info_.jpeg_color_space == JCS_YCCK;
    info_.out_color_space = cmyk_ ? JCS_CMYK : JCS_EXT_RGBA;
    const std::uint32_t file_samples = info_.jpeg_color_space == JCS_GRAYSCALE ? 1 : 3;
    if (auto fits = check_decoded_size(info_.image_width, info_.image_height, file_samples);
        !fits) {
      return unexpected(std::move(fits).error());
    }
    if (auto fits = check_working_size(info_.image_width, info_.image_height,
                                       whole_frame_bytes(frame, jpeg_has_multiple_scans(&info_)));
        !fits) {
      return unexpected(std::move(fits).error());
    }
    jpeg_calc_output_dimensions(&info_);
    return {};
  }

  Size size() const override { return {info_.output_width, info_.output_height}; }

  // libjpeg-turbo's scaled inverse DCT: the largest of 1/8, 1/4 and 1/2 whose output still
  // covers kReductionMargin times `fitted`. The entropy decoding stays, but the inverse
  // transform, the colour conversion and the resampling that follows work on a quarter of
  // the pixels or fewer.
  void prepare_fit(Size fitted) override {
    if (setjmp(trap_.jump)) return;
    for (const unsigned denominator : {8u, 4u, 2u, 1u}) {
      info_.scale_num = 1;
      info_.scale_denom = denominator;
      jpeg_calc_output_dimensions(&info_);
      if (info_.output_width >= kReductionMargin * fitted.width &&
          info_.output_height >= kReductionMargin * fitted.height) {
        return;
      }
    }
  }
  Orientation orientation() const override { return orientation_; }
  // A band of a 6000-pixel-wide photo is 1.5 MB at 64 rows, and a few are in flight between
  // the decoder and the resampler.
  std::uint32_t band_rows() const override { return 64; }

  Expected<void, std::string> read_rows(std::uint8_t* rows, std::uint32_t count) override {
    if (!started_ && !start()) return failure();
    const std::size_t row_bytes = std::size_t{info_.output_width} * 4;
    row_pointers_.resize(count);
    for (std::uint32_t i = 0; i < count; ++i) row_pointers_[i] = rows + i * row_bytes;
    if (!scan(count)) return failure();
    if (cmyk_) convert_cmyk(rows, std::size_t{count} * info_.output_width);
    return {};
  }

 private:
  bool start() {
    if (setjmp(trap_.jump)) return false;
    jpeg_start_decompress(&info_);
    started_ = true;
    return true;
  }

  // Decodes `count` rows into row_pointers_.
  bool scan(std::uint32_t count) {
    if (setjmp(trap_.jump)) return false;
    for (std::uint32_t done = 0; done < count;) {
      const JDIMENSION read =
          jpeg_read_scanlines(&info_, row_pointers_.data() + done, count - done);
      if (read == 0) {
        std::snprintf(trap_.message, sizeof trap_.message,
                      "the JPEG image has fewer rows than its header says");
        return false;
      }
      done += read;
    }
    return true;
  }

  // A failed read of the file reports the system's error, not libjpeg's generic one.
  Expected<void, std::string> failure() const {
    return unexpected(input_.io_error.empty() ? std::string(trap_.message) : input_.io_error);
  }

  // Files with an Adobe marker store CMYK inverted, as Photoshop writes it; others plainly.
  void convert_cmyk(std::uint8_t* pixels, std::size_t count) const {
    const bool inverted = info_.saw_Adobe_marker;
    for (std::size_t i = 0; i < count; ++i, pixels += 4) {
      const unsigned k = inverted ? pixels[3] : 255u - pixels[3];
      for (int c = 0; c < 3; ++c) {
        const unsigned ink = inverted ? pixels[c] : 255u - pixels[c];
        pixels[c] = static_cast<std::uint8_t>((ink * k + 127) / 255);
      }
      pixels[3] = 255;
    }
  }

  jpeg_decompress_struct info_;
  JpegErrorTrap trap_;
  ScanMonitor monitor_{};
  JpegExif exif_;
  SequentialReader reader_;
  FileInput input_{};
  Orientation orientation_ = Orientation::upright;
  bool cmyk_ = false;
  bool started_ = false;
  std::vector<JSAMPROW> row_pointers_;
};

}  // namespace

// Nothing with a destructor is created between a setjmp above and libjpeg's jump back.
Expected<std::unique_ptr<RowReader>, std::string> open_jpeg_reader(const ByteSource& source) {
  auto reader = std::make_unique<JpegReader>(source);
  return reader->open(source).transform(
      [&] { return std::unique_ptr<RowReader>(std::move(reader)); });
}

}  // namespace varaza::imaging
