#include "imaging/byte_source.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "support/image_fixtures.hpp"
#include "support/temp_folder.hpp"
#include "text/file_name.hpp"

namespace varaza::imaging {
namespace {

// A read of no bytes, as a WebP file's empty EXIF chunk asks for, reads nothing and touches
// no memory: its span may point nowhere (the sanitized build checks that).
TEST(ByteSource, AReadOfNoBytesReadsNothing) {
  const std::vector<std::uint8_t> bytes{1, 2, 3};
  testing::TempFolder folder;
  testing::write_file(folder / "bytes", bytes);
  auto file = ByteSource::open(FilePath::from_text(folder / "bytes").value());
  ASSERT_TRUE(file) << file.error();
  const ByteSource in_memory = ByteSource::of(bytes);
  for (const ByteSource* source : {&std::as_const(*file), &in_memory}) {
    for (std::uint64_t offset : {0u, 1u, 3u, 4u}) {
      auto read = source->read_at(offset, std::span<std::uint8_t>{});
      ASSERT_TRUE(read) << read.error();
      EXPECT_EQ(*read, 0u) << offset;
    }
  }
}

}  // namespace
}  // namespace varaza::imaging
