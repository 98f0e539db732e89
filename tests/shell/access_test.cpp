/*
 * Checks the resolved access list: which command keys each caller may invoke, which addresses the
 * opener's scope lets through, and the glob matcher behind those patterns. refusal and url_refusal
 * give an empty result when a request is allowed and the exact refusal message otherwise. Each
 * case therefore checks either for emptiness or for the full message. Plugin keys have the form
 * "plugin:name|command", while keys without that prefix pass for any caller whose first field is
 * true.
 */
#include "shell/access.hpp"

#include <gtest/gtest.h>

#include "app/permissions.hpp"

namespace varaza::shell {
namespace {

// The other two callers each differ from kMainPage in one way: the flag, or both names.
const Caller kMainPage{true, "main", "main"};
const Caller kRemotePage{false, "main", "main"};
const Caller kOtherWindow{true, "second", "second"};

TEST(AccessList, GrantsExactlyTheDefaultSetsToTheMainWindowsOwnPages) {
  const AccessList access = varaza::resolved_access_list();
  // Pins the exact size of the resolved grant set, so adding or removing a permission fails here
  // until the count is updated.
  EXPECT_EQ(access.allowed.size(), 97u);
  const struct {
    std::string_view key;
    const Caller& caller;
    bool allowed;
  } cases[] = {
      {"plugin:app|version", kMainPage, true},
      {"plugin:dialog|open", kMainPage, true},
      {"plugin:event|listen", kMainPage, true},
      {"plugin:opener|open_url", kMainPage, true},
      {"plugin:window|theme", kMainPage, true},
      {"plugin:window|set_title", kMainPage, false},  // setters are not granted
      {"plugin:webview|set_webview_zoom", kMainPage, false},
      {"plugin:opener|open_path", kMainPage, false},
      {"plugin:fs|read_file", kMainPage, false},       // a plug-in nobody granted
      {"plugin:app|version|extra", kMainPage, false},  // the command is all after the first "|"
      {"plugin:app", kMainPage, false},
      {"plugin:App|version", kMainPage, false},
      {"list_images", kMainPage, true},    // the application's commands need no grant
      {"not_a_command", kMainPage, true},  // ... and are left to the dispatcher to find
      {"list_images", kRemotePage, false},
      {"plugin:app|version", kRemotePage, false},
      {"plugin:app|version", kOtherWindow, false},
      {"list_images", kOtherWindow, true},
  };
  // A refused key yields a message naming that key, and an allowed one yields an empty result.
  for (const auto& c : cases) {
    const auto refused = refusal(access, c.key, c.caller);
    if (c.allowed) {
      EXPECT_FALSE(refused) << c.key;
    } else {
      EXPECT_EQ(refused, "Command " + std::string(c.key) + " not allowed by ACL") << c.key;
    }
  }
}

TEST(AccessList, TheOpenerOpensOnlyItsFourPatterns) {
  const AccessList access = varaza::resolved_access_list();
  const struct {
    std::string_view url;
    bool allowed;
  } cases[] = {
      {"https://example.com/help", true},
      {"http://example.com", true},
      {"mailto:studio@example.com", true},
      {"tel:+33100000000", true},
      {"https://", true},
      {"file:///etc/passwd", false},
      {"HTTPS://example.com", false},
      {"Mailto:studio@example.com", false},
      {"javascript:alert(1)", false},
      {" https://example.com", false},
      {"", false},
  };
  for (const auto& c : cases) {
    // Only addresses matching one of the opener's patterns pass. Matching is case-sensitive and
    // nothing is trimmed, as the uppercase and leading-space cases show.
    const auto refused = url_refusal(access, "opener", c.url);
    if (c.allowed) {
      EXPECT_FALSE(refused) << c.url;
    } else {
      EXPECT_EQ(refused, "Not allowed to open url " + std::string(c.url)) << c.url;
    }
  }
  // A plugin with no URL scope refuses every address.
  EXPECT_TRUE(url_refusal(access, "dialog", "https://example.com"));  // no scope, no address
}

TEST(AccessList, GlobStarsMatchAnyRunIncludingSlashes) {
  const struct {
    std::string_view pattern, text;
    bool matches;
  } cases[] = {
      {"https://*", "https://a/b/c", true}, {"*", "", true},        {"a*b*c", "aXbYbZc", true},
      {"a*b*c", "aXbYbZ", false},           {"main", "main", true}, {"main", "main2", false},
      {"*.png", "a.png.exe", false},        {"m*n", "mn", true},
  };
  // A star spans any run, whether empty or containing slashes, and the pattern must cover the
  // whole text. That is why "*.png" fails on "a.png.exe".
  for (const auto& c : cases) {
    EXPECT_EQ(glob_matches(c.pattern, c.text), c.matches) << c.pattern << " " << c.text;
  }
}

}  // namespace
}  // namespace varaza::shell
