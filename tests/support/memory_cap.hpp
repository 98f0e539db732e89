#pragma once
// Runs a piece of a test in a child process whose data memory is capped, so that work
// needing more memory than it should fails there (an allocation beyond the cap throws)
// instead of merely growing.
#include <sys/resource.h>

#include <cstdint>
#include <cstdlib>
#include <functional>

#include <gtest/gtest.h>

namespace varaza::testing {

// The child's heap and private writable mappings together stay within `bytes`.
// `body` returns whether it saw what it expected; `uncapped`, when given, runs in the child
// first, before the cap, to make inputs whose making needs more memory than the cap holds
// (freed before `body`). A test calling this carries the CTest label address_cap
// (varaza_test's ADDRESS_CAP): a sanitized build cannot run it.
inline void expect_within_memory(std::uint64_t bytes, const std::function<bool()>& body,
                                 const std::function<void()>& uncapped = {}) {
#ifdef __SANITIZE_ADDRESS__
  FAIL() << "AddressSanitizer's shadow memory does not fit under a cap: list this test "
            "after ADDRESS_CAP in its varaza_test so that the sanitized run leaves it out";
#endif
  const auto run_capped = [&] {
    if (uncapped) uncapped();
    const rlimit cap{bytes, bytes};
    if (::setrlimit(RLIMIT_DATA, &cap) != 0) std::_Exit(2);
    std::_Exit(body() ? 0 : 1);
  };
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(run_capped(), ::testing::ExitedWithCode(0), "");
}

}  // namespace varaza::testing
