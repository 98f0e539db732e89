/*
 * Checks how preferred_languages reads the locale variables through a lookup callback, and how the
 * resulting list becomes page script. The cases show LANGUAGE taking precedence, an empty value
 * being skipped, and LC_ALL or LC_MESSAGES winning over LANG. They also show locales becoming
 * tags: encoding and modifier dropped, underscore turned into a hyphen, C and POSIX skipped,
 * duplicates removed.
 */
#include "shell/desktop_languages.hpp"

#include <gtest/gtest.h>

#include <map>

namespace varaza::shell {
namespace {

TEST(DesktopLanguages, TheFirstSetVariableGivesTheListInOrder) {
  using Environment = std::map<std::string, std::string>;
  const struct {
    Environment environment;
    std::vector<std::string> languages;
  } cases[] = {
      {{{"LANGUAGE", "de_DE:pt_BR"}, {"LANG", "fr_FR.UTF-8"}}, {"de-DE", "pt-BR"}},
      {{{"LANGUAGE", ""}, {"LC_ALL", "fr_FR.UTF-8"}, {"LANG", "es_ES"}}, {"fr-FR"}},
      {{{"LC_MESSAGES", "pt_PT.UTF-8@euro"}, {"LANG", "en_US"}}, {"pt-PT"}},
      {{{"LANG", "fr_CA.ISO-8859-1"}}, {"fr-CA"}},
      {{{"LANGUAGE", "C:fr:C.UTF-8:POSIX:es"}}, {"fr", "es"}},
      {{{"LANGUAGE", "fr_FR:fr_FR.UTF-8::fr"}}, {"fr-FR", "fr"}},  // each tag once, empties skipped
      {{{"LANG", "C"}}, {}},
      {{}, {}},
      {{{"LANGUAGE", "en');alert(1)//:es"}}, {"es"}},  // never anything but a plain tag
  };
  for (const auto& c : cases) {
    // The callback stands in for getenv: it returns null for an unset name. The pointer stays
    // valid while the case's map lives.
    const auto read = preferred_languages([&](const char* name) -> const char* {
      const auto found = c.environment.find(name);
      return found == c.environment.end() ? nullptr : found->second.c_str();
    });
    EXPECT_EQ(read, c.languages) << ::testing::PrintToString(c.environment);
  }
}

TEST(DesktopLanguages, ThePageScriptCarriesTheWholeList) {
  // An empty list yields no script at all rather than a frozen empty array.
  EXPECT_EQ(languages_page_script({}), "");
  const std::string script = languages_page_script({"de-DE", "pt-BR"});
  EXPECT_NE(script.find("Object.freeze(['de-DE', 'pt-BR'])"), std::string::npos) << script;
}

}  // namespace
}  // namespace varaza::shell
