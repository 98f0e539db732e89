/*
 * Tests answer_page_request, which maps a request path to a stored, Brotli-compressed asset. It
 * also tests the helpers for percent decoding, content types and the content security policy
 * header. Fixture tables are made by compressing small strings, so every answer goes through real
 * decompression. The last test instead checks the page the application build embedded, through
 * build_app_context. Unknown paths fall back to /index.html, and only HTML answers carry the
 * policy.
 */
#include "shell/page_scheme.hpp"

#include <brotli/encode.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <deque>
#include <regex>
#include <string_view>

#include "app/app_context.hpp"

namespace varaza::shell {
namespace {

// Stored (Brotli-compressed) copies of fixture files; they live as long as the test binary.
AssetEntry stored(std::string_view key, std::string_view plain) {
  // A deque keeps each string's address fixed as more are added, so the spans in returned entries
  // stay valid for the whole run.
  static std::deque<std::string> copies;
  // Allocated at Brotli's worst-case size, then shrunk to the number of bytes actually written.
  std::string& copy = copies.emplace_back(BrotliEncoderMaxCompressedSize(plain.size()), '\0');
  std::size_t size = copy.size();
  BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                        plain.size(), reinterpret_cast<const uint8_t*>(plain.data()), &size,
                        reinterpret_cast<uint8_t*>(copy.data()));
  copy.resize(size);
  // The entry records the plain size, and decompression is checked against it.
  return {key, {reinterpret_cast<const unsigned char*>(copy.data()), copy.size()}, plain.size()};
}

// A table shaped like a built page: an entry page, a nested page, assets and icons.
const std::vector<AssetEntry> kEntries{
    stored("/index.html", "<!doctype html>entry"),
    stored("/licenses-block.html", "<p>licences</p>"),
    stored("/guide/index.html", "<p>guide</p>"),
    stored("/assets/index-A1.js", "export {};"),
    stored("/favicon.png", "\x89PNG\r\n\x1a\n...."),
    stored("/logo.svg", "\x89PNG\r\n\x1a\n<svg/>"),  // typed by its name whatever it holds
    stored("/app.css", "body{}"),
};

// Builds a context with a fixed three-directive policy and the fixture table. Script hashes
// default to none.
AppContext context_with(std::vector<std::string> script_hashes = {}) {
  AppContext context;
  context.csp = ContentSecurityPolicy{{"default-src", {"'self'"}},
                                      {"style-src", {"'self'", "'unsafe-inline'"}},
                                      {"script-src", {"'self'"}}};
  context.assets.entries = kEntries;
  context.assets.script_hashes = std::move(script_hashes);
  return context;
}

TEST(PageScheme, RequestPathsFindTheirFiles) {
  const struct {
    std::string_view path;
    std::string_view key;
  } cases[] = {
      {"", "/index.html"},
      {"/", "/index.html"},
      {"/index.html", "/index.html"},
      {"/licenses-block.html/", "/licenses-block.html"},  // one trailing "/" dropped
      {"/licenses-block", "/licenses-block.html"},        // ".html" tried
      {"/guide", "/guide/index.html"},                    // a folder's index tried
      {"/guide/", "/guide/index.html"},
      {"/favicon%2Epng", "/favicon.png"},         // decoded before the lookup
      {"/assets", "/index.html"},                 // a folder is no file
      {"/assets/missing.js", "/index.html"},      // the entry page stands in
      {"/Index.html", "/index.html"},             // keys match case exactly
      {"/favicon.png//", "/index.html"},          // only one "/" is dropped
      {"/%E2%28%A1", "/index.html"},              // invalid UTF-8 is no failure
      {"/assets/../favicon.png", "/index.html"},  // no folder walking out of a key
      {"/../../etc/hostname", "/index.html"},
      {"/%2E%2E/index.html", "/index.html"},
  };
  const AppContext context = context_with();
  for (const auto& c : cases) {
    // Every path gets an answer here because /index.html is there to fall back on. What is checked
    // is which key served it.
    const auto answer = answer_page_request(context, c.path);
    ASSERT_TRUE(answer) << c.path;
    EXPECT_EQ(answer->key, c.key) << c.path;
  }
}

TEST(PageScheme, EveryAnswerIsTheFileDecompressedAnew) {
  const AppContext context = context_with();
  auto first = answer_page_request(context, "/guide");
  ASSERT_TRUE(first);
  EXPECT_EQ(first->body, "<p>guide</p>");
  // Changing one answer's body leaves the next answer untouched.
  first->body.assign("changed");
  EXPECT_EQ(answer_page_request(context, "/guide")->body, "<p>guide</p>");
}

TEST(PageScheme, StoredBytesThatDoNotDecompressAnswerNothing) {
  const AssetEntry good = stored("/index.html", "<!doctype html>entry");
  const struct {
    const char* name;
    AssetEntry entry;
  } cases[] = {
      {"cut short", {good.key, good.stored.first(good.stored.size() - 2), good.plain_size}},
      {"longer than recorded", {good.key, good.stored, good.plain_size - 1}},
      {"shorter than recorded", {good.key, good.stored, good.plain_size + 1}},
  };
  // Each broken entry fails to decompress. As the only entry, keyed /index.html, it makes even the
  // root request answer nothing.
  for (const auto& c : cases) {
    EXPECT_FALSE(decompress(c.entry)) << c.name;
    AppContext context;
    const AssetEntry only[] = {c.entry};
    context.assets.entries = only;
    EXPECT_FALSE(answer_page_request(context, "/")) << c.name;
  }
  EXPECT_EQ(decompress(good), "<!doctype html>entry");
}

TEST(PageScheme, ATableWithoutEntryPageAnswersNothingForUnknownPaths) {
  AppContext context;
  const AssetEntry only[] = {stored("/app.css", "body{}")};
  context.assets.entries = only;
  // With no /index.html to fall back on, a missing path gets no answer.
  EXPECT_FALSE(answer_page_request(context, "/missing"));
  EXPECT_TRUE(answer_page_request(context, "/app.css"));
}

TEST(PageScheme, ContentTypesComeFromBytesThenNames) {
  const struct {
    std::string_view path;
    std::string_view type;
  } cases[] = {
      {"/index.html", "text/html; charset=utf-8"},
      {"/assets/index-A1.js", "text/javascript"},
      {"/app.css", "text/css"},
      {"/favicon.png", "image/png"},
      {"/logo.svg", "image/svg+xml"},
  };
  const AppContext context = context_with();
  for (const auto& c : cases) {
    EXPECT_EQ(answer_page_request(context, c.path)->content_type, c.type) << c.path;
  }
  // For names with no known extension the bytes decide: these four leading bytes give image/jpeg,
  // and plain text gives application/octet-stream.
  EXPECT_EQ(content_type_of("/photo.bin", "\xFF\xD8\xFF\xE0"), "image/jpeg");
  EXPECT_EQ(content_type_of("/data.bin", "plain"), "application/octet-stream");
}

TEST(PageScheme, OnlyHtmlAnswersCarryThePolicy) {
  const AppContext context = context_with();
  const std::string policy =
      "default-src 'self'; style-src 'self' 'unsafe-inline'; script-src 'self'";
  EXPECT_EQ(answer_page_request(context, "/")->content_security_policy, policy);
  EXPECT_EQ(answer_page_request(context, "/licenses-block.html")->content_security_policy, policy);
  EXPECT_FALSE(answer_page_request(context, "/assets/index-A1.js")->content_security_policy);
  EXPECT_FALSE(answer_page_request(context, "/favicon.png")->content_security_policy);

  AppContext without_policy = context_with();
  // Without a configured policy, no answer carries the header, HTML included.
  without_policy.csp.reset();
  EXPECT_FALSE(answer_page_request(without_policy, "/")->content_security_policy);
}

TEST(PageScheme, HashSourcesJoinTheirDirectiveAfterSelf) {
  AssetTable assets;
  assets.script_hashes = {"'sha256-abc='"};
  assets.style_hashes = {"'sha256-css='"};
  const ContentSecurityPolicy policy{{"default-src", {"'self'"}},
                                     {"script-src", {"'wasm-unsafe-eval'"}}};
  // In each directive 'self' comes first, then the configured sources, then the hashes. style-src
  // is added even though only style hashes call for it.
  EXPECT_EQ(policy_header(policy, assets),
            "default-src 'self'; script-src 'self' 'wasm-unsafe-eval' 'sha256-abc='; "
            "style-src 'self' 'sha256-css='");
  // With no hashes, the directive stays as configured and 'self' is not repeated.
  EXPECT_EQ(policy_header({{"script-src", {"'self'"}}}, AssetTable{}), "script-src 'self'");
}

TEST(PageScheme, PercentDecoding) {
  const struct {
    std::string_view in;
    std::string_view out;
  } cases[] = {
      {"a%20b", "a b"},
      {"%C3%A9t%C3%A9", "\xC3\xA9t\xC3\xA9"},
      {"100%", "100%"},  // an escape cut short stays as written
      {"%zz%4", "%zz%4"},
      {"%FF", "\xEF\xBF\xBD"},  // not UTF-8: replaced
      {"%C3", "\xEF\xBF\xBD"},
      {"%ED%A0%80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate is no character
  };
  // Decoded bytes that are not valid UTF-8 become replacement characters: one per byte for the
  // surrogate's three bytes.
  for (const auto& c : cases) EXPECT_EQ(percent_decode(c.in), c.out) << c.in;
}

// Forms a CSP hash source from the SHA-256 of the bytes, base64-encoded. The 64-byte buffer fits
// the 44 characters plus the terminator that EVP_EncodeBlock writes.
std::string sha256_source(std::string_view bytes) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
  unsigned char base64[64];
  EVP_EncodeBlock(base64, digest, SHA256_DIGEST_LENGTH);
  return "'sha256-" + std::string(reinterpret_cast<char*>(base64)) + "'";
}

// The application's own configuration against the page the build embedded.
TEST(PageScheme, TheBuiltPageIsServedWithItsScriptsHash) {
  const AppContext context = build_app_context();
  const auto entry = answer_page_request(context, "/");
  ASSERT_TRUE(entry);
  // The root request is answered with the window's configured page.
  EXPECT_EQ(entry->key, "/" + context.window.url);
  EXPECT_NE(entry->body.find("<title>Varaza</title>"), std::string::npos);

  std::smatch script;
  // Finds the built entry script's address, so its exact bytes can be hashed for the expected
  // policy.
  ASSERT_TRUE(std::regex_search(
      entry->body, script, std::regex(R"re(<script type="module" crossorigin src="([^"]+)")re")))
      << entry->body;
  const auto module = answer_page_request(context, script[1].str());
  ASSERT_TRUE(module);
  EXPECT_EQ(module->key, script[1].str());
  EXPECT_EQ(module->content_type, "text/javascript");
  EXPECT_FALSE(module->content_security_policy);
  // The whole header of the real configuration, with the module's hash appended to script-src
  // after 'self'.
  EXPECT_EQ(entry->content_security_policy,
            "default-src 'self'; img-src 'self' data:; style-src 'self' 'unsafe-inline'; "
            "script-src 'self' " +
                sha256_source(module->body) + "; connect-src 'self'");

  const auto favicon = answer_page_request(context, "/favicon%2Epng");
  ASSERT_TRUE(favicon);
  EXPECT_EQ(favicon->content_type, "image/png");
  // The About dialog's copy of the icon shares the favicon's stored bytes.
  for (const AssetEntry& other : context.assets.entries) {
    if (other.key.starts_with("/assets/app-icon-")) {
      // Compares addresses, not contents: each icon copy points at the very bytes stored for the
      // favicon.
      EXPECT_EQ(other.stored.data(), context.assets.find("/favicon.png")->stored.data());
    }
  }
  // Four bytes per pixel of a square icon kWindowIconSize pixels on a side.
  EXPECT_EQ(context.window_icon.size(), std::size_t{kWindowIconSize * kWindowIconSize * 4});
}

}  // namespace
}  // namespace varaza::shell
