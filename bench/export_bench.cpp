// Exports N selected photos of S MiB, each with one companion file of the same size,
// from one folder to another on the same disk, and times the same copy done by `cp`.
// Both run with a warm page cache and a clean one for writes (sync before each), and are
// timed until their files are on the disk (sync after each); five rounds each; prints the
// best and median wall times and the CPU times.
//
//   varaza-bench-export [base folder = /tmp] [photos = 1000] [MiB per file = 1]
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "selection/export_command.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::size_t number_argument(int argc, char** argv, int at, std::size_t fallback) {
  if (argc <= at) return fallback;
  std::size_t value = 0;
  std::string_view text = argv[at];
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value == 0) {
    std::fprintf(stderr, "not a positive number: %s\n", argv[at]);
    std::exit(2);
  }
  return value;
}

std::string photo_name(std::size_t i, const char* extension) {
  char name[32];
  std::snprintf(name, sizeof name, "IMG_%05zu.%s", i, extension);
  return name;
}

void make_sources(const fs::path& folder, std::size_t photos, std::size_t bytes) {
  fs::create_directories(folder);
  std::mt19937_64 random(42);
  std::string content(bytes, '\0');
  for (std::size_t i = 0; i < photos; ++i) {
    for (const char* extension : {"jpg", "xmp"}) {
      for (std::size_t at = 0; at + 8 <= content.size(); at += 8) {
        std::uint64_t word = random();
        std::copy_n(reinterpret_cast<const char*>(&word), 8, content.data() + at);
      }
      std::ofstream(folder / photo_name(i, extension), std::ios::binary) << content;
    }
  }
}

// Reads every source once so that both copies start from the page cache.
void warm(const fs::path& folder) {
  std::vector<char> buffer(1 << 20);
  for (const auto& entry : fs::directory_iterator(folder)) {
    std::ifstream in(entry.path(), std::ios::binary);
    while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()))) {
    }
  }
}

// Removes the outputs of earlier copies, flushes every dirty page, then times `copy`, so
// every copy meets the same disk state: the space of the copy before it just freed.
struct Timing {
  double wall = 0;
  double cpu = 0;  // user + system, of this process's threads or of the child
};

double cpu_seconds(int who) {
  rusage usage{};
  ::getrusage(who, &usage);
  auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

template <class Copy>
Timing timed(const std::vector<fs::path>& outputs, int who, Copy copy) {
  for (const fs::path& output : outputs) fs::remove_all(output);
  ::sync();
  const double cpu_before = cpu_seconds(who);
  const auto start = Clock::now();
  copy();
  // Until what was written is on the disk: a copy is delivered only then, and a writer that
  // flushes as it goes must not be timed against one whose writing is still in the cache.
  ::sync();
  return {std::chrono::duration<double>(Clock::now() - start).count(),
          cpu_seconds(who) - cpu_before};
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path base_parent = argc > 1 ? argv[1] : "/tmp";
  const std::size_t photos = number_argument(argc, argv, 2, 1000);
  const std::size_t mebibytes = number_argument(argc, argv, 3, 1);

  std::string pattern = (base_parent / "varaza-bench-export-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) {
    std::perror("mkdtemp");
    return 1;
  }
  const fs::path base = pattern;
  const fs::path source = base / "source";
  const fs::path by_cp = base / "by-cp";
  const fs::path by_export = base / "by-export";
  std::printf("making %zu photos + %zu companions of %zu MiB in %s\n", photos, photos, mebibytes,
              source.c_str());
  make_sources(source, photos, mebibytes << 20);
  warm(source);

  varaza::selection::ExportSelectedArgs args;
  args.sourceFolder = source.string();
  args.outputFolder = by_export.string();
  args.additionalExtensions = {"xmp"};
  for (std::size_t i = 0; i < photos; ++i) {
    args.selections.push_back({"id" + std::to_string(i), photo_name(i, "jpg"), {}});
  }
  const std::string cp_line = "mkdir -p '" + by_cp.string() + "' && cp '" + source.string() +
                              "'/* '" + by_cp.string() + "'/";

  // Rounds alternate which copy goes first.
  constexpr int kRounds = 5;
  std::vector<Timing> cp_times, export_times;
  int status = 0;
  auto run_cp = [&] {
    cp_times.push_back(timed({by_cp, by_export}, RUSAGE_CHILDREN,
                             [&] { status |= std::system(cp_line.c_str()); }));
  };
  auto run_export = [&] {
    export_times.push_back(timed({by_cp, by_export}, RUSAGE_SELF, [&] {
      auto result = varaza::selection::export_selected(args, nullptr);
      if (!result) {
        std::fprintf(stderr, "export failed: %s\n", result.error().to_json_text().c_str());
        status = 1;
      }
    }));
  };
  for (int round = 0; round < kRounds; ++round) {
    if (round % 2 == 0) {
      run_cp();
      run_export();
    } else {
      run_export();
      run_cp();
    }
    const Timing& cp = cp_times.back();
    const Timing& exported = export_times.back();
    std::printf("round %d: cp %.3f s (cpu %.3f), export %.3f s (cpu %.3f), ratio %.3f\n", round + 1,
                cp.wall, cp.cpu, exported.wall, exported.cpu, exported.wall / cp.wall);
  }
  // The disk's writeback makes single rounds vary a lot; the best round shows the cost
  // of the copy itself, the median what a user may meet.
  auto summary = [](const char* label, std::vector<Timing> times, auto key) {
    std::vector<double> values;
    for (const Timing& t : times) values.push_back(key(t));
    std::sort(values.begin(), values.end());
    std::printf("  %s best %.3f s, median %.3f s\n", label, values.front(),
                values[values.size() / 2]);
    return std::pair(values.front(), values[values.size() / 2]);
  };
  auto wall = [](const Timing& t) { return t.wall; };
  auto cpu = [](const Timing& t) { return t.cpu; };
  auto [cp_best, cp_median] = summary("cp wall    ", cp_times, wall);
  auto [export_best, export_median] = summary("export wall", export_times, wall);
  auto [cp_cpu, cp_cpu_median] = summary("cp cpu     ", cp_times, cpu);
  auto [export_cpu, export_cpu_median] = summary("export cpu ", export_times, cpu);
  std::printf(
      "ratio export/cp: wall best %.3f, wall median %.3f, cpu median %.3f (goal: at most 1.2)\n",
      export_best / cp_best, export_median / cp_median, export_cpu_median / cp_cpu_median);
  fs::remove_all(base);
  return status == 0 ? 0 : 1;
}
