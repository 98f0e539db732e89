// Build-time tool: packs the built page folder into the executable's asset table.
//   varaza-pack-page <page folder> <output folder>
// Writes page_assets.cpp (the table), page_assets.S (the stored bytes) and beside them
// page_assets.bin and window_icon.rgba. Each file is stored Brotli-compressed, identical
// files share one stored copy, the entry page's scripts are hashed for the policy, and the
// page icon, scaled to a quarter, becomes the window icon.
#include <brotli/encode.h>
#include <openssl/evp.h>
#include <openssl/sha.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(const std::string& message) {
  std::fprintf(stderr, "varaza-pack-page: %s\n", message.c_str());
  std::exit(1);
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) fail("cannot read " + path.string());
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out.flush()) fail("cannot write " + path.string());
}

std::string brotli(const std::string& plain) {
  std::string stored(BrotliEncoderMaxCompressedSize(plain.size()), '\0');
  std::size_t size = stored.size();
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_MAX_WINDOW_BITS, BROTLI_MODE_GENERIC,
                             plain.size(), reinterpret_cast<const uint8_t*>(plain.data()), &size,
                             reinterpret_cast<uint8_t*>(stored.data()))) {
    fail("Brotli compression failed");
  }
  stored.resize(size);
  return stored;
}

std::string sha256_source(const std::string& bytes) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
  unsigned char base64[4 * ((SHA256_DIGEST_LENGTH + 2) / 3) + 1];
  EVP_EncodeBlock(base64, digest, SHA256_DIGEST_LENGTH);
  return "'sha256-" + std::string(reinterpret_cast<char*>(base64)) + "'";
}

// The scripts the entry page loads by address; an inline script would need a hash of its
// own, and the page build makes none, so one is refused rather than silently blocked.
std::vector<std::string> entry_scripts(const std::string& html) {
  std::vector<std::string> sources;
  const std::regex script_tag(R"(<script\b([^>]*)>)", std::regex::icase);
  const std::regex src_attribute(R"(\bsrc\s*=\s*["']([^"']+)["'])", std::regex::icase);
  for (auto it = std::sregex_iterator(html.begin(), html.end(), script_tag);
       it != std::sregex_iterator(); ++it) {
    const std::string attributes = (*it)[1];
    std::smatch src;
    if (!std::regex_search(attributes, src, src_attribute))
      fail("the entry page has an inline script");
    sources.push_back(src[1]);
  }
  return sources;
}

struct Rgba {
  unsigned width = 0, height = 0;
  std::vector<unsigned char> pixels;
};

Rgba read_png(const fs::path& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  const std::string bytes = read_file(path);
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
    fail(path.string() + " is not a readable PNG");
  }
  image.format = PNG_FORMAT_RGBA;
  Rgba rgba{image.width, image.height, std::vector<unsigned char>(PNG_IMAGE_SIZE(image))};
  if (!png_image_finish_read(&image, nullptr, rgba.pixels.data(), 0, nullptr)) {
    fail(path.string() + " could not be decoded");
  }
  return rgba;
}

// A quarter of the 128-pixel icon: each 4 x 4 block averaged with alpha weighting, so
// transparent pixels lend no colour to the edges.
std::string window_icon(const Rgba& icon) {
  if (icon.width != 128 || icon.height != 128) fail("favicon.png must be 128 x 128 pixels");
  std::string out(32 * 32 * 4, '\0');
  for (unsigned y = 0; y < 32; ++y) {
    for (unsigned x = 0; x < 32; ++x) {
      unsigned long sum[4] = {0, 0, 0, 0};
      for (unsigned dy = 0; dy < 4; ++dy) {
        for (unsigned dx = 0; dx < 4; ++dx) {
          const unsigned char* p = &icon.pixels[((y * 4 + dy) * 128 + x * 4 + dx) * 4];
          for (int c = 0; c < 3; ++c) sum[c] += static_cast<unsigned long>(p[c]) * p[3];
          sum[3] += p[3];
        }
      }
      unsigned char* q = reinterpret_cast<unsigned char*>(&out[(y * 32 + x) * 4]);
      for (int c = 0; c < 3; ++c)
        q[c] = sum[3] ? static_cast<unsigned char>((sum[c] + sum[3] / 2) / sum[3]) : 0;
      q[3] = static_cast<unsigned char>((sum[3] + 8) / 16);
    }
  }
  return out;
}

std::string cpp_string(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) fail("usage: varaza-pack-page <page folder> <output folder>");
  const fs::path page = argv[1];
  const fs::path out = argv[2];
  if (!fs::is_regular_file(page / "index.html")) {
    fail("the page build left no index.html in " + page.string());
  }
  fs::create_directories(out);

  std::vector<std::string> keys;
  for (const auto& item : fs::recursive_directory_iterator(page)) {
    if (!item.is_regular_file()) continue;
    const std::string relative = fs::relative(item.path(), page).generic_string();
    if (relative.find('"') != std::string::npos || relative.find('\\') != std::string::npos) {
      fail("unusable page file name " + relative);
    }
    keys.push_back("/" + relative);
  }
  std::sort(keys.begin(), keys.end());

  std::string blob;
  std::map<std::string, std::pair<std::size_t, std::size_t>> stored_by_plain;
  std::ostringstream entries;
  for (const std::string& key : keys) {
    const std::string plain = read_file(page / key.substr(1));
    auto [found, added] = stored_by_plain.try_emplace(plain);
    if (added) {
      const std::string stored = brotli(plain);
      found->second = {blob.size(), stored.size()};
      blob += stored;
    }
    entries << "      {" << cpp_string(key) << ", stored(" << found->second.first << ", "
            << found->second.second << "), " << plain.size() << "},\n";
  }

  std::ostringstream hashes;
  for (const std::string& src : entry_scripts(read_file(page / "index.html"))) {
    if (!src.starts_with("/")) fail("the entry page's script " + src + " is not an absolute path");
    const fs::path script = page / src.substr(1);
    if (!fs::is_regular_file(script)) fail("the entry page's script " + src + " is missing");
    hashes << "      " << cpp_string(sha256_source(read_file(script))) << ",\n";
  }

  const fs::path icon = page / "favicon.png";
  if (!fs::is_regular_file(icon)) fail("the page build left no favicon.png");
  write_file(out / "window_icon.rgba", window_icon(read_png(icon)));
  write_file(out / "page_assets.bin", blob);

  write_file(out / "page_assets.S",
             "\
    .section .rodata\n\
    .balign 16\n\
page_assets_blob:\n\
    .global page_assets_blob\n\
    .incbin \"" + (out / "page_assets.bin").string() +
                 "\"\n\
    .balign 16\n\
    .global page_window_icon\n\
page_window_icon:\n\
    .incbin \"" + (out / "window_icon.rgba").string() +
                 "\"\n\
    .section .note.GNU-stack,\"\",@progbits\n");

  std::ostringstream source;
  source << "// Generated by varaza-pack-page from the built page; do not edit.\n"
            "#include \"app/app_context.hpp\"\n\n"
            "extern \"C\" const unsigned char page_assets_blob[];\n"
            "extern \"C\" const unsigned char page_window_icon[];\n\n"
            "namespace varaza {\n"
            "namespace {\n\n"
            "std::span<const unsigned char> stored(std::size_t offset, std::size_t size) {\n"
            "  return {page_assets_blob + offset, size};\n"
            "}\n\n"
            "}  // namespace\n\n"
            "shell::AssetTable page_assets() {\n"
            "  static const shell::AssetEntry entries[] = {\n"
         << entries.str()
         << "  };\n"
            "  shell::AssetTable table;\n"
            "  table.entries = entries;\n"
            "  table.script_hashes = {\n"
         << hashes.str()
         << "  };\n"
            "  return table;\n"
            "}\n\n"
            "std::span<const unsigned char> page_window_icon_rgba() {\n"
            "  return {page_window_icon, 32 * 32 * 4};\n"
            "}\n\n"
            "}  // namespace varaza\n";
  write_file(out / "page_assets.cpp", source.str());
  std::printf("packed %zu page files: %zu stored bytes\n", keys.size(), blob.size());
  return 0;
}
