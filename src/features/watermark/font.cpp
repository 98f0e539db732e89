/*
 * Opens the embedded watermark font with FreeType. The library and face handles go into the
 * WatermarkFont's owning pointers, and FreeType error codes are turned into their message text.
 */
#include "watermark/font.hpp"

#include "embedded/embedded.hpp"

VARAZA_DECLARE_EMBEDDED(watermark_font)

namespace varaza::watermark {

// The #undef lets FT_ERRORS_H expand again, this time into a switch with one case per listed code;
// any other code falls through to the generic text.
std::string freetype_error_text(FT_Error error) {
  // FreeType's own message table, expanded from its error list.
#undef FTERRORS_H_
// clang-format off
#define FT_ERROR_START_LIST switch (error) {
#define FT_ERRORDEF(e, v, s) \
  case v:                    \
    return s;
#define FT_ERROR_END_LIST }
// clang-format on
#include FT_ERRORS_H
  return "FreeType error " + std::to_string(error);
}

Expected<WatermarkFont, std::string> WatermarkFont::load(std::span<const unsigned char> bytes) {
  WatermarkFont font;
  FT_Library library = nullptr;
  if (FT_Error error = FT_Init_FreeType(&library)) return unexpected(freetype_error_text(error));
  // The library is owned right away, so a failure to create the face still releases it.
  font.library_.reset(library);
  FT_Face face = nullptr;
  if (FT_Error error =
          FT_New_Memory_Face(library, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &face)) {
    return unexpected(freetype_error_text(error));
  }
  font.face_.reset(face);
  return font;
}

Expected<WatermarkFont, std::string> WatermarkFont::load_embedded() {
  return load(watermark_font_bytes());
}

}  // namespace varaza::watermark
