#pragma once
// Runs a piece of a test in a child process whose data memory is capped, so that work
// needing more memory than it should fails there (an allocation beyond the cap throws)
// instead of merely growing; or whose mapped address space is measured.
#include <sys/resource.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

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

// The most address space this process has had mapped at once (VmPeak), in bytes.
inline std::uint64_t peak_mapped_bytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmPeak:", 0) == 0) return std::stoull(line.substr(7)) * 1024;
  }
  return 0;
}

// Runs `body` in a child process, expecting it to see what it expects and to raise the
// peak of mapped address space by at most `bytes`: for a huge allocation the code under
// test would make and never touch, which a cap would only make fail quietly where that
// code tolerates the failure. Carries the label address_cap too.
inline void expect_mapping_within(std::uint64_t bytes, const std::function<bool()>& body) {
#ifdef __SANITIZE_ADDRESS__
  FAIL() << "AddressSanitizer maps memory of its own: list this test after ADDRESS_CAP";
#endif
  const auto run_measured = [&] {
    const std::uint64_t before = peak_mapped_bytes();
    const bool expected = body();
    std::_Exit(expected && peak_mapped_bytes() - before <= bytes ? 0 : 1);
  };
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(run_measured(), ::testing::ExitedWithCode(0), "");
}

}  // namespace varaza::testing
