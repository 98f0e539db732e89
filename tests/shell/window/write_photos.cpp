// Writes a small folder of real photos for the real-window tests:
//   varaza-test-write-photos FOLDER
// a JPEG, a PNG, a WebP, a TIFF turned by its EXIF orientation, and a text file that no
// listing of photos may take.
#include <cstdio>
#include <string>

#include "support/image_fixtures.hpp"

int main(int argc, char** argv) {
  using namespace varaza::testing;
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  const auto image = quadrant_image(640, 480);
  write_file(folder + "/01 beach.jpg", jpeg_file(image, {.orientation = 1}));
  write_file(folder + "/02 dunes.png", png_file(image, {.colour = PngColour::rgb}));
  write_file(folder + "/03 pier.webp", webp_file(image));
  write_file(folder + "/04 portrait.tif", tiff_file(image, {.orientation = 6}));
  const std::string note = "not a photo\n";
  write_file(folder + "/notes.txt", Bytes(note.begin(), note.end()));
  return 0;
}
