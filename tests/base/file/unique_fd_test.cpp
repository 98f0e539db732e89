#include "file/unique_fd.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace varaza {
namespace {

bool is_open(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

// A descriptor closed twice may close another file's by then; one never closed leaks.
TEST(UniqueFdTest, ClosesEachDescriptorOnceWhereverItWasMoved) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  {
    UniqueFd reader(ends[0]);
    UniqueFd holder(std::move(reader));
    EXPECT_FALSE(reader);
    EXPECT_EQ(holder.get(), ends[0]);
    {
      UniqueFd writer(ends[1]);
      holder = std::move(writer);
      EXPECT_EQ(holder.get(), ends[1]);
    }
    EXPECT_FALSE(is_open(ends[0])) << "the descriptor replaced by the move was never closed";
    EXPECT_TRUE(is_open(ends[1])) << "the moved-from owner closed what it gave away";
  }
  EXPECT_FALSE(is_open(ends[1])) << "the last owner did not close on destruction";
}

}  // namespace
}  // namespace varaza
