// PNG layouts that would cost far more than their pixels: a stream that goes on after the
// last row, EXIF chunks long or many, a long chunk the decoder does not know or cannot use.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "imaging/decode.hpp"
#include "support/costly_layouts.hpp"
#include "support/image_fixtures.hpp"
#include "support/memory_cap.hpp"
#include "support/temp_folder.hpp"

namespace varaza::imaging {
namespace {

using testing::Bytes;
using testing::Pixel;

constexpr std::uint32_t kKiB = 1 << 10;
constexpr std::uint32_t kMiB = 1 << 20;

// Zeros deflate to about a thousandth of their size, so the 1,100 bytes of the stream kept
// after the last row stand for little more than 1 MiB of it: a reader that inflates the
// stream further after the last row finds the file truncated.
TEST(PngStream, IsNotReadOnceTheLastRowIsOut) {
  const RgbaImage image =
      testing::pattern_image(64, 48, [](std::uint32_t x, std::uint32_t y) -> Pixel {
        return {std::uint8_t(x * 4), std::uint8_t(y * 5), std::uint8_t(x ^ y), 255};
      });
  const Bytes cut = testing::png_with_long_stream(image, 64 * kMiB, 1100);
  auto decoded = decode_image(ImageFormat::png, cut);
  ASSERT_TRUE(decoded) << decoded.error();
  EXPECT_EQ(decoded->image.pixels, image.pixels);
}

// The bytes this process has read from files so far.
std::uint64_t bytes_read() {
  std::ifstream io("/proc/self/io");
  for (std::string line; std::getline(io, line);) {
    if (line.rfind("rchar:", 0) == 0) return std::stoull(line.substr(6));
  }
  return 0;
}

// One EXIF block is held, the first 64 KiB of the first, however long, which turns the
// photo; the other chunks are passed over unread. The child measures what is mapped, and
// counts what it reads.
TEST(PngMemory, ExifIsHeldWithinSixtyFourKibInAll) {
  struct Case {
    const char* name;
    std::uint32_t length;
    int count;
    Orientation expected;
  };
  const Case cases[] = {
      {"one of 64 KiB", 64 * kKiB, 1, Orientation::rotate_90},
      {"one a byte longer", 64 * kKiB + 1, 1, Orientation::rotate_90},
      {"one of 70,000 bytes", 70000, 1, Orientation::rotate_90},
      {"one of 256 MiB", 256 * kMiB, 1, Orientation::rotate_90},
      {"a thousand of 64 KiB", 64 * kKiB, 1000, Orientation::rotate_90},
  };
  testing::TempFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder / "exif.png";
    testing::write_png_with_exif_chunks(path, c.length, c.count, 6);
    testing::expect_mapping_within(16 * kMiB, [&] {
      auto file = ByteSource::open(FilePath::from_text(path).value());
      if (!file) return false;
      const std::uint64_t before = bytes_read();
      auto decoded = decode_image(ImageFormat::png, *file);
      // A buffer of the file is read at each chunk, but no chunk is read through.
      const std::uint64_t read_at_most = kMiB + std::uint64_t(c.count) * 64 * kKiB;
      return decoded && decoded->orientation == c.expected && bytes_read() - before < read_at_most;
    });
  }
}

// A chunk the decoder cannot use is judged from its header, its data unread, whether a hole
// of 2 GiB or not in the file at all: a critical one it does not know makes the image
// unreadable, as does a header or palette longer than its kind can be; an ancillary one,
// and a transparency chunk longer than a palette's colours, are passed over, the palette
// still read.
TEST(PngChunks, ChunksTheDecoderCannotUseAreJudgedFromTheirHeader) {
  constexpr std::uint32_t kLongest = 0x7FFF'FFFF;  // the longest a chunk may be
  const std::string unknown =
      "the PNG file has an unknown critical chunk \"ABCD\", which the decoder cannot read";
  const auto overlong = [](const char* type) {
    return "the PNG file's \"" + std::string(type) +
           "\" chunk declares 2147483647 bytes, more than such a chunk holds";
  };
  struct Case {
    const char* name;
    const char* type;
    bool cut_after_header;
    std::string error;  // empty: the image decodes
  };
  const Case cases[] = {
      {"a critical one of 2 GiB", "ABCD", false, unknown},
      {"a critical one, the file ending at its header", "ABCD", true, unknown},
      {"an ancillary one of 2 GiB", "abCD", false, ""},
      {"a palette of 2 GiB", "PLTE", false, overlong("PLTE")},
      {"a palette of 2 GiB, the file ending at its header", "PLTE", true, overlong("PLTE")},
      {"a header of 2 GiB", "IHDR", false, overlong("IHDR")},
      {"transparency of 2 GiB", "tRNS", false, ""},
  };
  testing::TempFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder / "chunk.png";
    const RgbaImage image =
        testing::write_png_with_chunk(path, c.type, kLongest, c.cut_after_header);
    auto file = ByteSource::open(FilePath::from_text(path).value());
    ASSERT_TRUE(file) << file.error();
    const std::uint64_t before = bytes_read();
    auto decoded = decode_image(ImageFormat::png, *file);
    EXPECT_LT(bytes_read() - before, kMiB);
    if (!c.error.empty()) {
      ASSERT_FALSE(decoded);
      EXPECT_EQ(decoded.error(), c.error);
    } else {
      ASSERT_TRUE(decoded) << decoded.error();
      EXPECT_EQ(decoded->image.pixels, image.pixels);
    }
  }
}

}  // namespace
}  // namespace varaza::imaging
