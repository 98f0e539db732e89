// A TIFF's tag data, judged from the first directory before libtiff reads it: tags that do
// not shape the decoding are passed over unread where their data is large, and those that
// do are refused past a bound, in classic and Big TIFFs of both byte orders.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "imaging/byte_source.hpp"
#include "imaging/decode.hpp"
#include "support/costly_layouts.hpp"
#include "support/image_fixtures.hpp"
#include "support/temp_folder.hpp"

namespace varaza::imaging {
namespace {

using testing::Bytes;
using testing::GreyTiffWithTags;
using testing::TiffTag;

constexpr std::uint64_t kMB = 1'000'000;

// The bytes this process has read from files so far.
std::uint64_t bytes_read_by_process() {
  std::ifstream io("/proc/self/io");
  std::string key;
  std::uint64_t value = 0;
  while (io >> key >> value) {
    if (key == "rchar:") return value;
  }
  ADD_FAILURE() << "no rchar in /proc/self/io";
  return 0;
}

constexpr TiffTag kXmp{TIFFTAG_XMLPACKET, TIFF_BYTE, 300 * kMB};
constexpr TiffTag kUnknown{65000, TIFF_UNDEFINED, 300 * kMB};
constexpr TiffTag kInkNames{TIFFTAG_INKNAMES, TIFF_ASCII, 300 * kMB};

struct TagCase {
  const char* name;
  GreyTiffWithTags layout;
  const char* refusal = nullptr;  // none: decoded as the same picture without the tags
};

TEST(TiffTags, TagDataIsPassedOverOrRefusedBeforeLibtiffReadsIt) {
  const std::vector<TiffTag> two_unused = {kXmp, kUnknown};
  const char* const kShapingRefused = "tags that shape its decoding hold more than 16 MiB";
  const TagCase cases[] = {
      {"two 300 MB tags it has no use for", {two_unused}},
      {"the same, big-endian", {two_unused, true}},
      {"the same in a BigTIFF", {two_unused, false, true}},
      {"the same in a big-endian BigTIFF", {two_unused, true, true}},
      {"five 400 MB tags it has no use for",
       {{{TIFFTAG_IMAGEDESCRIPTION, TIFF_ASCII, 400 * kMB},
         {TIFFTAG_XMLPACKET, TIFF_BYTE, 400 * kMB},
         {TIFFTAG_PHOTOSHOP, TIFF_BYTE, 400 * kMB},
         {TIFFTAG_ICCPROFILE, TIFF_UNDEFINED, 400 * kMB},
         {60000, TIFF_UNDEFINED, 400 * kMB}}}},
      {"a 600 MB XMP packet", {{{TIFFTAG_XMLPACKET, TIFF_BYTE, 600 * kMB}}}},
      {"small tags it has no use for, read as ever",
       {{{TIFFTAG_IMAGEDESCRIPTION, TIFF_ASCII, 100}, {TIFFTAG_XMLPACKET, TIFF_BYTE, 1000}}}},
      {"300 MB of ink names", {{kInkNames}}, kShapingRefused},
      {"the same in a big-endian BigTIFF", {{kInkNames}, true, true}, kShapingRefused},
      {"ink names beside a tag it has no use for", {{kInkNames, kXmp}}, kShapingRefused},
  };
  testing::TempFolder folder;
  const std::string plain_path = folder / "plain.tif";
  testing::write_grey_tiff_with_tags(plain_path, {});
  const Bytes plain = testing::read_whole_file(plain_path);
  auto expected = decode_fitted(ImageFormat::tiff, plain, 1600);
  ASSERT_TRUE(expected) << expected.error();
  for (const TagCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder / "tags.tif";
    testing::write_grey_tiff_with_tags(path, c.layout);
    auto source = ByteSource::open(FilePath::from_text(path).value());
    ASSERT_TRUE(source) << source.error();
    const std::uint64_t read_before = bytes_read_by_process();
    auto decoded = decode_fitted(ImageFormat::tiff, *source, 1600);
    EXPECT_LT(bytes_read_by_process() - read_before, std::uint64_t{1} << 20);
    if (c.refusal) {
      ASSERT_FALSE(decoded);
      EXPECT_NE(decoded.error().find(c.refusal), std::string::npos) << decoded.error();
    } else {
      ASSERT_TRUE(decoded) << decoded.error();
      EXPECT_TRUE(decoded->image.pixels == expected->image.pixels);
    }
  }
}

// The tags the decoding uses are kept in libtiff's view of a directory its own writer laid
// out, whatever the codec: the picture is the one libtiff decodes reading every tag.
TEST(TiffTags, APassedOverTagLeavesEveryCodecItsTags) {
  for (const std::uint16_t compression :
       {COMPRESSION_JPEG, COMPRESSION_LZW, COMPRESSION_ADOBE_DEFLATE}) {
    SCOPED_TRACE(compression);
    const bool predictor = compression != COMPRESSION_JPEG;
    const Bytes small = testing::codec_tiff(
        {.compression = compression, .predictor = predictor, .xmp_bytes = 1000});
    const Bytes large = testing::codec_tiff(
        {.compression = compression, .predictor = predictor, .xmp_bytes = 17 << 20});
    auto expected = decode_fitted(ImageFormat::tiff, small, 1600);
    ASSERT_TRUE(expected) << expected.error();
    auto decoded = decode_fitted(ImageFormat::tiff, large, 1600);
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_TRUE(decoded->image.pixels == expected->image.pixels);
  }
}

}  // namespace
}  // namespace varaza::imaging
