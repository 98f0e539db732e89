#pragma once
// Photos for the face detector's tests and benchmark: decoding, the grey images the reference
// results were measured on, and their SHA-256.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "face/face.hpp"
#include "face/grey_view.hpp"

namespace varaza::face_test {

// An 8-bit image with 1 (grey) or 4 (RGBA) channels, rows without padding.
struct Picture {
  int width = 0;
  int height = 0;
  int channels = 1;
  std::vector<std::uint8_t> pixels;

  static Picture blank(int width, int height, int channels, std::uint8_t value = 0);
  face::RgbaView rgba() const;
  face::GreyView grey() const;
};

// Where fetch-reference-photos.sh puts the photos, and the file of reference results.
std::filesystem::path photos_dir();
std::filesystem::path reference_file();

// A PNG or JPEG (by extension) as RGBA, JPEGs decoded with libjpeg's defaults; none if the
// file is missing or unreadable.
std::optional<Picture> load_photo(const std::filesystem::path& path);

Picture grey_bt601(const Picture& rgba);  // through the face module's own conversion
Picture grey_bt709_truncated(const Picture& rgba);

Picture crop(const Picture& image, int x, int y, int width, int height);
Picture half(const Picture& grey);                          // 2 x 2 means, rounded
Picture enlarge(const Picture& image, int factor);          // each pixel repeated factor x factor
Picture beside(const Picture& left, const Picture& right);  // same heights

std::string sha256_hex(const std::vector<std::uint8_t>& bytes);

}  // namespace varaza::face_test
