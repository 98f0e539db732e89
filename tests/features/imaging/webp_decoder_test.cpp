// WebP files as libwebp is handed them: the chunks it decodes in one buffer, the others
// passed over, the container's faults refused with libwebp's own texts.
#include <gtest/gtest.h>

#include <webp/decode.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <sys/resource.h>

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "imaging/decode.hpp"
#include "imaging/vp8l_header.hpp"
#include "imaging/webp_chunks.hpp"
#include "support/costly_layouts.hpp"
#include "support/image_fixtures.hpp"
#include "support/memory_cap.hpp"
#include "support/temp_folder.hpp"

namespace varaza::imaging {
namespace {

using testing::Bytes;
using testing::Pixel;
using testing::WebpAlpha;
using testing::WebpChunk;

constexpr std::uint64_t kMiB = 1 << 20;

RgbaImage translucent_photo(std::uint32_t width, std::uint32_t height) {
  return testing::pattern_image(width, height, [](std::uint32_t x, std::uint32_t y) -> Pixel {
    return {std::uint8_t(x * 3), std::uint8_t(y * 5), std::uint8_t((x * y) >> 3),
            std::uint8_t(x < 20 ? 0 : 255 - y)};
  });
}

// `webp` as an extended file with `extra` chunks just before its image chunks (ALPH, VP8,
// VP8L) and `after` behind them.
std::vector<WebpChunk> with_chunks(const Bytes& webp, const std::vector<WebpChunk>& extra,
                                   const std::vector<WebpChunk>& after = {}) {
  std::vector<WebpChunk> chunks = testing::extended_webp_chunks(webp);
  chunks.insert(chunks.begin() + 1, extra.begin(), extra.end());
  chunks.insert(chunks.end(), after.begin(), after.end());
  return chunks;
}

// libwebp's own decode of the whole file in memory, as RGBA.
Bytes libwebp_decode(const Bytes& webp) {
  int width = 0, height = 0;
  std::uint8_t* pixels = WebPDecodeRGBA(webp.data(), webp.size(), &width, &height);
  if (!pixels) return {};
  Bytes out(pixels, pixels + std::size_t(width) * height * 4);
  WebPFree(pixels);
  return out;
}

ByteSource open_file(const std::string& path) {
  return ByteSource::open(FilePath::from_text(path).value()).value();
}

// Nothing before the frame but what libwebp decodes is read or handed to it: the bytes it
// is given are the file without the chunks it has no use for, in one buffer read once.
TEST(WebpChunks, HandLibwebpTheFileWithoutTheChunksItHasNoUseFor) {
  const Bytes photo = testing::lossy_webp(translucent_photo(96, 64), WebpAlpha::compressed);
  const std::vector<WebpChunk> plain = testing::extended_webp_chunks(photo);
  ASSERT_EQ(plain.size(), 3u);  // VP8X, ALPH, VP8
  const std::vector<WebpChunk> large =
      with_chunks(photo, {{"ICCP", {1, 2, 3}, 64 * kMiB}, {"ABCD", {7, 7, 7}}}, {{"XMP ", {1}}});
  testing::TempFolder folder;
  const std::string path = folder / "large.webp";
  testing::write_webp_chunks(path, large);
  const ByteSource file = open_file(path);
  auto chunks = find_webp_chunks(file);
  ASSERT_TRUE(chunks) << chunks.error();
  auto input = decoder_input(file, *chunks);
  ASSERT_TRUE(input) << input.error();
  EXPECT_EQ(*input, testing::webp_of_chunks(plain));
  EXPECT_EQ(chunks->input_size(), input->size());
}

// A chunk of a gigabyte before the frame, a hole in the file, costs what its frame costs.
TEST(WebpMemory, AChunkOfAGigabyteBeforeTheFrameIsNeitherReadNorHeld) {
  const Bytes lossless = testing::webp_file(translucent_photo(96, 64));
  const Bytes expected = libwebp_decode(lossless);
  testing::TempFolder folder;
  const std::string path = folder / "huge-chunk.webp";
  testing::write_webp_chunks(path, with_chunks(lossless, {{"ICCP", {1}, 1024 * kMiB}}));
  testing::expect_within_memory(64 * kMiB, [&] {
    const ByteSource file = open_file(path);
    auto decoded = decode_image(ImageFormat::webp, file);
    return decoded && decoded->image.pixels == expected;
  });
}

Bytes animation() {
  WebPAnimEncoderOptions options;
  WebPAnimEncoderOptionsInit(&options);
  WebPAnimEncoder* encoder = WebPAnimEncoderNew(16, 16, &options);
  WebPConfig config;
  WebPConfigInit(&config);
  int timestamp = 0;
  for (const Pixel colour : {Pixel{255, 0, 0, 255}, Pixel{0, 0, 255, 255}}) {
    const RgbaImage frame = testing::solid_image(16, 16, colour);
    WebPPicture picture;
    WebPPictureInit(&picture);
    picture.width = picture.height = 16;
    WebPPictureImportRGBA(&picture, frame.pixels.data(), 16 * 4);
    WebPAnimEncoderAdd(encoder, &picture, timestamp, &config);
    WebPPictureFree(&picture);
    timestamp += 100;
  }
  WebPAnimEncoderAdd(encoder, nullptr, timestamp, nullptr);
  WebPData assembled;
  WebPDataInit(&assembled);
  WebPAnimEncoderAssemble(encoder, &assembled);
  Bytes out(assembled.bytes, assembled.bytes + assembled.size);
  WebPDataClear(&assembled);
  WebPAnimEncoderDelete(encoder);
  return out;
}

// Whatever the layout, the pixels are libwebp's own from the whole file.
TEST(WebpDecoder, GivesLibwebpsPixelsOfTheWholeFile) {
  const RgbaImage photo = translucent_photo(96, 64);
  const Bytes lossy = testing::lossy_webp(photo);
  const Bytes compressed = testing::lossy_webp(photo, WebpAlpha::compressed);
  const Bytes raw = testing::lossy_webp(photo, WebpAlpha::raw);
  const Bytes lossless = testing::webp_file(photo);
  struct Case {
    const char* name;
    Bytes file;
  };
  const Case cases[] = {
      {"lossy", lossy},
      {"lossy, alpha compressed", compressed},
      {"lossy, alpha raw", raw},
      {"lossless", lossless},
      {"lossless, groups", testing::lossless_webp_with_groups({.groups = 64})},
      {"lossy extended", testing::webp_of_chunks(testing::extended_webp_chunks(lossy))},
      {"ICC profile, EXIF, XMP",
       testing::webp_of_chunks(with_chunks(
           compressed, {{"ICCP", Bytes(3001, 1)}},
           {{"EXIF", testing::exif_with_orientation(6, false)}, {"XMP ", Bytes(10, 2)}}))},
      {"odd chunks before the frame",
       testing::webp_of_chunks(with_chunks(lossless, {{"ABCD", {1, 2, 3}}, {"EFGH", {4}}}))},
  };
  testing::TempFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder / "photo.webp";
    testing::write_file(path, c.file);
    const Bytes expected = libwebp_decode(c.file);
    ASSERT_FALSE(expected.empty());
    auto from_file = decode_image(ImageFormat::webp, open_file(path));
    ASSERT_TRUE(from_file) << from_file.error();
    EXPECT_EQ(from_file->image.pixels, expected);
    auto from_memory = decode_image(ImageFormat::webp, c.file);
    ASSERT_TRUE(from_memory) << from_memory.error();
    EXPECT_EQ(from_memory->image.pixels, expected);
  }
  // The orientation is read from the EXIF chunk behind the frame.
  auto oriented = decode_image(ImageFormat::webp, testing::webp_file(photo, 6));
  ASSERT_TRUE(oriented) << oriented.error();
  EXPECT_EQ(oriented->orientation, Orientation::rotate_90);
}

// Damaged containers are refused, at opening where their chunk headers already tell, with
// the text libwebp gives the whole file.
TEST(WebpDecoder, RefusesDamagedContainersCleanly) {
  const Bytes photo = testing::lossy_webp(translucent_photo(96, 64), WebpAlpha::compressed);
  const std::vector<WebpChunk> chunks = testing::extended_webp_chunks(photo);
  const Bytes whole = testing::webp_of_chunks(chunks);
  const auto riff_size = static_cast<std::uint32_t>(whole.size() - 8);
  const std::string truncated = "the WebP data is truncated";
  const std::string invalid = "invalid WebP data (bitstream error)";
  struct Case {
    const char* name;
    Bytes file;
    std::string error;
  };
  // A chunk declaring more than the file holds, the RIFF size still the file's.
  const auto overlong = [&](std::size_t index) {
    Bytes file = whole;
    std::size_t at = 12;
    for (std::size_t i = 0; i < index; ++i) at += 8 + (chunks[i].data.size() + 1) / 2 * 2;
    file[at + 7] = 0x10;  // 256 MiB more
    return file;
  };
  const Case cases[] = {
      {"cut in the frame", Bytes(whole.begin(), whole.end() - 100), truncated},
      {"a RIFF size past the end", testing::webp_of_chunks(chunks, riff_size + 2), truncated},
      {"a RIFF size short of the frame", testing::webp_of_chunks(chunks, riff_size - 100), invalid},
      {"a RIFF size past the largest", testing::webp_of_chunks(chunks, 0xFFFF'FFFF), invalid},
      {"alpha past the end", overlong(1), invalid},
      {"the frame past the end", overlong(2), invalid},
      {"no frame", testing::webp_of_chunks({chunks[0], {"ICCP", {1}}}), truncated},
      {"an animation", animation(), "unsupported WebP feature (for example animation)"},
  };
  testing::TempFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder / "damaged.webp";
    testing::write_file(path, c.file);
    const ByteSource file = open_file(path);
    std::string error;
    if (auto opened = FittedDecoder::open(ImageFormat::webp, file, 0); !opened) {
      error = opened.error();
    } else if (auto decoded = opened->decode(); !decoded) {
      error = decoded.error();
    }
    EXPECT_EQ(error, c.error);
  }
  // An animation is told from its VP8X chunk, before any frame.
  const Bytes moving = animation();
  auto opened = FittedDecoder::open(ImageFormat::webp, ByteSource::of(moving), 0);
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error(), "unsupported WebP feature (for example animation)");
}

// The VP8L stream of the lossless WebP file `webp`.
Bytes lossless_stream(const Bytes& webp) {
  const ByteSource source = ByteSource::of(webp);
  const WebpChunks chunks = find_webp_chunks(source).value();
  const Bytes input = decoder_input(source, chunks).value();
  return Bytes(input.begin() + static_cast<std::ptrdiff_t>(chunks.frame_data_in_input()),
               input.end());
}

// What the groups of the lossless stream `stream` take; none when it cannot be read through.
std::optional<std::uint64_t> table_bytes(const Bytes& stream) {
  const auto groups = vp8l_frame_groups(stream);
  if (!groups) return std::nullopt;
  return groups->table_bytes();
}

// The header's small images are read through as libwebp reads them, whatever the encoder
// chose for them (transforms, colour caches, backward references, a palette), and the
// groups they name are counted before libwebp builds their tables.
TEST(Vp8lHeader, TellsWhatTheHuffmanTablesOfItsGroupsTake) {
  const RgbaImage photo = translucent_photo(512, 384);
  const auto palette = [](std::uint32_t x, std::uint32_t y) -> Pixel {
    return {std::uint8_t((x / 8 + y / 8) % 3 * 100), 40, 90, 255};
  };
  const Bytes encoded[] = {
      testing::webp_file(photo),
      testing::webp_file(testing::pattern_image(640, 480, palette)),
      testing::webp_file(testing::solid_image(1, 1, {1, 2, 3, 4})),
      testing::webp_file(testing::pattern_image(3000, 2, palette)),
      testing::webp_file(testing::quadrant_image(300, 200)),
  };
  for (const Bytes& file : encoded) {
    const auto bytes = table_bytes(lossless_stream(file));
    ASSERT_TRUE(bytes.has_value());
    EXPECT_GT(*bytes, 0u);
    EXPECT_TRUE(decode_image(ImageFormat::webp, file));
  }
  const auto one = table_bytes(
      lossless_stream(testing::webp_file(testing::solid_image(64, 64, {0, 0, 0, 255}))));
  const auto named = table_bytes(lossless_stream(
      testing::lossless_webp_with_groups({.width = 1024, .height = 1024, .groups = 4096})));
  ASSERT_TRUE(one && named);
  EXPECT_EQ(*named, 4096 * *one);
  // A damaged header is libwebp's to refuse.
  Bytes cut = lossless_stream(
      testing::lossless_webp_with_groups({.width = 1024, .height = 1024, .groups = 4096}));
  cut.resize(cut.size() / 2);
  EXPECT_FALSE(table_bytes(cut));
}

// A lossless frame behind a chunk of more than 64 KiB is known as lossless from its own
// header, so that libwebp's own image is counted: libwebp tells an extended file's features
// from its VP8X chunk alone, format unknown, when the frame's header is not in what it is
// given.
TEST(WebpDecoder, KnowsALosslessFrameBehindALongChunk) {
  constexpr std::uint32_t width = 12555, height = 10241;  // 386 MB of RGB samples
  const Bytes lossless = testing::lossless_webp_header(width, height);
  Bytes vp8x = {0, 0, 0, 0};
  for (const std::uint32_t side : {width, height}) {
    for (int shift = 0; shift < 24; shift += 8) vp8x.push_back(((side - 1) >> shift) & 0xFF);
  }
  testing::TempFolder folder;
  const std::string path = folder / "lossless.webp";
  testing::write_webp_chunks(path, {{"VP8X", vp8x}, {"ICCP", {1}, kMiB}, {"VP8L", lossless}});
  const ByteSource file = open_file(path);
  auto refused = FittedDecoder::open(ImageFormat::webp, file, 1600);
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().find("512 MiB"), std::string::npos) << refused.error();
}

// A lossless stream's groups, the frame's or a lossy frame's alpha, cost what the picture's
// pixels can use, or the file is refused at opening: 65,536 groups of a 1024 x 1024 picture
// would take about a gigabyte of tables, a thousand large ones on a small picture take
// tens of times its decoding, and groups the picture never names are read all the same.
// What is admitted decodes as libwebp decodes it.
TEST(WebpDecoder, RefusesLosslessGroupsPastWhatThePixelsCanUse) {
  const std::string too_large = "Huffman codes whose tables need more than the 512 MiB";
  const std::string past_pixels = "Huffman groups, more than its";
  struct Case {
    const char* name;
    Bytes file;
    std::string error;  // a part of it; empty: decodes
  };
  const Case cases[] = {
      {"65,536 groups of 1024 x 1024",
       testing::lossless_webp_with_groups({.width = 1024, .height = 1024, .groups = 65536}),
       too_large},
      {"1,000 large groups of 128 x 128",
       testing::lossless_webp_with_groups(
           {.width = 128, .height = 128, .groups = 1000, .large = true}),
       past_pixels},
      {"65,536 groups of 128 x 128, two named",
       testing::lossless_webp_with_groups(
           {.width = 128, .height = 128, .groups = 65536, .only_ends_named = true}),
       past_pixels},
      {"alpha of 4,096 groups on 256 x 256",
       testing::lossy_webp_with_alpha_groups(translucent_photo(256, 256), {.groups = 4096}),
       past_pixels},
      {"16 large groups of 128 x 128",
       testing::lossless_webp_with_groups(
           {.width = 128, .height = 128, .groups = 16, .large = true}),
       ""},
      {"256 groups of 1024 x 1024",
       testing::lossless_webp_with_groups({.width = 1024, .height = 1024, .groups = 256}), ""},
      {"alpha of 16 large groups on 256 x 256",
       testing::lossy_webp_with_alpha_groups(translucent_photo(256, 256),
                                             {.groups = 16, .large = true}),
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto opened = FittedDecoder::open(ImageFormat::webp, ByteSource::of(c.file), 2048);
    if (!c.error.empty()) {
      ASSERT_FALSE(opened);
      EXPECT_NE(opened.error().find(c.error), std::string::npos) << opened.error();
      continue;
    }
    ASSERT_TRUE(opened) << opened.error();
    auto decoded = decode_image(ImageFormat::webp, c.file);
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_EQ(decoded->image.pixels, libwebp_decode(c.file));
  }
}

// The data memory this process has mapped (VmData), in bytes.
std::uint64_t data_bytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmData:", 0) == 0) return std::stoull(line.substr(7)) * 1024;
  }
  return 0;
}

// Whether libwebp decodes `file` with `more` bytes of data memory to spare.
bool decodes_with(const Bytes& file, std::uint64_t more) {
  const std::uint64_t cap = data_bytes() + more;
  const rlimit limit{cap, cap};
  return ::setrlimit(RLIMIT_DATA, &limit) == 0 && !libwebp_decode(file).empty();
}

// What the groups' tables are counted at is what libwebp allocates for them, within a
// tenth: given a little more, beside the picture's own buffers, it decodes the picture;
// given less, it cannot. A version of libwebp that allocates otherwise fails here, its
// figures to be measured again.
TEST(WebpMemory, HuffmanTablesAreCountedAsLibwebpAllocatesThem) {
  const int version = WebPGetDecoderVersion();
  SCOPED_TRACE("libwebp " + std::to_string(version >> 16) + "." +
               std::to_string((version >> 8) & 0xFF) + "." + std::to_string(version & 0xFF));
  const testing::LosslessGroups layout{.width = 1024, .height = 1024, .groups = 8192};
  const Bytes lossless = testing::lossless_webp_with_groups(layout);
  struct Case {
    const char* name;
    Bytes file;
    std::optional<Vp8lGroups> groups;
  };
  const Case cases[] = {
      {"a lossless frame", lossless, vp8l_frame_groups(lossless_stream(lossless))},
      {"a lossy frame's alpha",
       testing::lossy_webp_with_alpha_groups(translucent_photo(1024, 1024), layout),
       vp8l_alpha_groups(testing::alpha_with_groups(layout), 1024, 1024)},
  };
  // Beside the tables: the RGBA image and libwebp's own pixels, a few of each pixel.
  constexpr std::uint64_t kPictureBuffers = 12 * kMiB;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.groups);
    const std::uint64_t tables = c.groups->table_bytes();
    testing::expect_within_memory(
        1024 * kMiB, [&] { return decodes_with(c.file, tables * 11 / 10 + kPictureBuffers); });
    testing::expect_within_memory(1024 * kMiB,
                                  [&] { return !decodes_with(c.file, tables * 9 / 10); });
  }
}

}  // namespace
}  // namespace varaza::imaging
