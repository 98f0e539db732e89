#include "shell/page_scheme.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string_view>

#include "app/app_context.hpp"

namespace varaza::shell {
namespace {

std::span<const unsigned char> bytes(std::string_view text) {
  return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

// A table shaped like a built page: an entry page, a nested page, assets and icons.
const std::array<AssetEntry, 7> kEntries{{
    {"/index.html", bytes("<!doctype html>entry")},
    {"/licenses-block.html", bytes("<p>licences</p>")},
    {"/guide/index.html", bytes("<p>guide</p>")},
    {"/assets/index-A1.js", bytes("export {};")},
    {"/favicon.png", bytes("\x89PNG\r\n\x1a\n....")},
    {"/logo.svg", bytes("\x89PNG\r\n\x1a\n<svg/>")},  // typed by its name whatever it holds
    {"/app.css", bytes("body{}")},
}};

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
      {"/favicon%2Epng", "/favicon.png"},     // decoded before the lookup
      {"/assets", "/index.html"},             // a folder is no file
      {"/assets/missing.js", "/index.html"},  // the entry page stands in
      {"/Index.html", "/index.html"},         // keys match case exactly
      {"/favicon.png//", "/index.html"},      // only one "/" is dropped
      {"/%E2%28%A1", "/index.html"},          // invalid UTF-8 is no failure
  };
  const AppContext context = context_with();
  for (const auto& c : cases) {
    const auto answer = answer_page_request(context, c.path);
    ASSERT_TRUE(answer) << c.path;
    EXPECT_EQ(answer->entry->key, c.key) << c.path;
  }
}

TEST(PageScheme, ATableWithoutEntryPageAnswersNothingForUnknownPaths) {
  AppContext context;
  const AssetEntry only[] = {{"/app.css", bytes("body{}")}};
  context.assets.entries = only;
  EXPECT_FALSE(answer_page_request(context, "/missing"));
  EXPECT_TRUE(answer_page_request(context, "/app.css"));
}

TEST(PageScheme, ContentTypesComeFromBytesThenNames) {
  const struct {
    std::string_view path;
    std::string_view type;
  } cases[] = {
      {"/index.html", "text/html"},   {"/assets/index-A1.js", "text/javascript"},
      {"/app.css", "text/css"},       {"/favicon.png", "image/png"},
      {"/logo.svg", "image/svg+xml"},
  };
  const AppContext context = context_with();
  for (const auto& c : cases) {
    EXPECT_EQ(answer_page_request(context, c.path)->content_type, c.type) << c.path;
  }
  const unsigned char jpeg[] = {0xFF, 0xD8, 0xFF, 0xE0};
  EXPECT_EQ(content_type_of({"/photo.bin", jpeg}), "image/jpeg");
  EXPECT_EQ(content_type_of({"/data.bin", bytes("plain")}), "application/octet-stream");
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
  without_policy.csp.reset();
  EXPECT_FALSE(answer_page_request(without_policy, "/")->content_security_policy);
}

TEST(PageScheme, HashSourcesJoinTheirDirectiveAfterSelf) {
  AssetTable assets;
  assets.script_hashes = {"'sha256-abc='"};
  assets.style_hashes = {"'sha256-css='"};
  const ContentSecurityPolicy policy{{"default-src", {"'self'"}},
                                     {"script-src", {"'wasm-unsafe-eval'"}}};
  EXPECT_EQ(policy_header(policy, assets),
            "default-src 'self'; script-src 'self' 'wasm-unsafe-eval' 'sha256-abc='; "
            "style-src 'self' 'sha256-css='");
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
  for (const auto& c : cases) EXPECT_EQ(percent_decode(c.in), c.out) << c.in;
}

// The application's own configuration against its own embedded page.
TEST(PageScheme, TheEmbeddedPageIsServedWithTheApplicationsPolicy) {
  const AppContext context = build_app_context();
  const auto entry = answer_page_request(context, "/");
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->entry->key, "/" + context.window.url);
  const std::string_view html(reinterpret_cast<const char*>(entry->entry->bytes.data()),
                              entry->entry->bytes.size());
  EXPECT_NE(html.find("<title>Varaza</title>"), std::string_view::npos);
  EXPECT_EQ(entry->content_security_policy,
            "default-src 'self'; img-src 'self' data:; style-src 'self' 'unsafe-inline'; "
            "script-src 'self'; connect-src 'self'");
  const auto module = answer_page_request(context, "/shell-api.js");
  EXPECT_EQ(module->entry->key, "/shell-api.js");
  EXPECT_EQ(module->content_type, "text/javascript");
}

}  // namespace
}  // namespace varaza::shell
