#pragma once
// A fresh folder under /tmp for one test, removed with everything in it afterwards.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace varaza::testing {

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "varaza-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

  // Writes `bytes` to `name` (folders on the way are made) and returns its path.
  std::string write(const std::string& name, const std::string& bytes) const {
    std::string file = *this / name;
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
  }

  // Makes `name` a file of `size` bytes that all read as zeros and returns its path: sparse,
  // so even a size far beyond the disk's free room costs none of it.
  std::string sparse(const std::string& name, std::uintmax_t size) const {
    std::string file = write(name, "");
    std::filesystem::resize_file(file, size);
    return file;
  }

  // Reads give "<missing>" for anything but a regular file (links followed).
  std::string read(const std::string& name) const { return read_file(*this / name); }

  static std::string read_file(const std::string& file) {
    if (!std::filesystem::is_regular_file(file)) return "<missing>";
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  std::filesystem::path path_;
};

}  // namespace varaza::testing
