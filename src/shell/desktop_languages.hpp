#pragma once
// The desktop's preferred languages, handed whole to the page: WebKitGTK's own
// navigator.languages holds only the first of them.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace varaza::shell {

// As GLib reads them: the first set of LANGUAGE (a ":" list), LC_ALL, LC_MESSAGES and LANG;
// "C" and "POSIX" dropped, codeset and modifier removed, "_" written "-" ("fr_FR.UTF-8"
// gives "fr-FR"), each tag once, in order.
std::vector<std::string> preferred_languages(const std::function<const char*(const char*)>& getenv);

// A page script, run before the page's own, that makes navigator.languages (and
// navigator.language, its first entry) the given list. Empty when the list is.
std::string languages_page_script(const std::vector<std::string>& languages);

}  // namespace varaza::shell
