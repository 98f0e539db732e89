// The main of a fuzz target built without libFuzzer: it runs LLVMFuzzerTestOneInput once
// over each file named on the command line and each file under each folder named, so that
// every build checks the seeds and whatever a fuzzing session kept. A path that cannot be
// read, or a folder with no file under it, fails the run: a replay never passes over nothing.
#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

namespace fs = std::filesystem;

void report(const fs::path& path, const std::string& why) {
  std::fprintf(stderr, "%s: %s\n", path.c_str(), why.c_str());
}

// The files `path` names: itself when it is no folder, else every file under it, sorted so
// that each run replays them in the same order. Nothing, once said why, when it cannot be
// listed or holds no file.
std::optional<std::vector<fs::path>> inputs_named(const fs::path& path) {
  std::error_code error;
  const bool folder = fs::is_directory(path, error);
  if (error) {
    report(path, error.message());
    return std::nullopt;
  }
  if (!folder) return std::vector{path};
  std::vector<fs::path> files;
  for (fs::recursive_directory_iterator entry(path, error), end; !error && entry != end;
       entry.increment(error)) {
    if (!entry->is_directory(error) && !error) files.push_back(entry->path());
  }
  if (error) {
    report(path, error.message());
    return std::nullopt;
  }
  if (files.empty()) {
    report(path, "folder holds no input");
    return std::nullopt;
  }
  std::sort(files.begin(), files.end());
  return files;
}

// A file's bytes in a buffer of exactly their size, so that the sanitizer sees a read past
// the end, as it would under libFuzzer.
struct Input {
  std::unique_ptr<std::uint8_t[]> bytes;
  std::size_t size;
};

std::optional<Input> read_input(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (!file.is_open() || file.bad()) {
    report(path, std::string("cannot be read: ") + std::strerror(errno));
    return std::nullopt;
  }
  auto exact = std::make_unique_for_overwrite<std::uint8_t[]>(bytes.size());
  std::copy(bytes.begin(), bytes.end(), exact.get());
  return Input{std::move(exact), bytes.size()};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FILE_OR_FOLDER...\n", argv[0]);
    return 2;
  }
  std::vector<fs::path> inputs;
  for (int i = 1; i < argc; ++i) {
    auto named = inputs_named(argv[i]);
    if (!named) return 1;
    inputs.insert(inputs.end(), named->begin(), named->end());
  }
  for (const fs::path& path : inputs) {
    auto input = read_input(path);
    if (!input) return 1;
    // Named first, so that a crash's report follows the input that made it.
    std::fprintf(stderr, "Running: %s\n", path.c_str());
    LLVMFuzzerTestOneInput(input->bytes.get(), input->size);
  }
  std::fprintf(stderr, "Replayed %zu inputs\n", inputs.size());
  return 0;
}
