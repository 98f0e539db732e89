#pragma once
// The watermark font (DejaVu Sans Bold 2.37, embedded in the program) opened with FreeType.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <memory>
#include <span>
#include <string>

#include "result/expected.hpp"

namespace varaza::watermark {

class WatermarkFont {
 public:
  // Parses face 0 of `bytes`, which must outlive the font. The error is FreeType's text.
  static Expected<WatermarkFont, std::string> load(std::span<const unsigned char> bytes);
  // The embedded font.
  static Expected<WatermarkFont, std::string> load_embedded();

  FT_Library library() const { return library_.get(); }
  FT_Face face() const { return face_.get(); }

 private:
  struct LibraryDone {
    void operator()(FT_Library library) const { FT_Done_FreeType(library); }
  };
  struct FaceDone {
    void operator()(FT_Face face) const { FT_Done_Face(face); }
  };
  // Declared first, destroyed last: the face belongs to the library.
  std::unique_ptr<FT_LibraryRec_, LibraryDone> library_;
  std::unique_ptr<FT_FaceRec_, FaceDone> face_;
};

// FreeType's text for an error code.
std::string freetype_error_text(FT_Error error);

}  // namespace varaza::watermark
