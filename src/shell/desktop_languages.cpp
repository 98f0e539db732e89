/*
 * Turns the locale environment into a list of language tags, and that list into a page script.
 * Only the first variable that is set and non-empty is read, whichever it is split on ":", each
 * piece cut down to a tag by language_tag and kept once; languages_page_script then quotes the
 * tags into a script that redefines the navigator's language getters.
 */
#include "shell/desktop_languages.hpp"

#include <algorithm>

namespace varaza::shell {
namespace {

bool is_tag_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

// "fr_FR.UTF-8@euro" → "fr-FR"; anything that is not a plain tag afterwards is dropped.
std::string language_tag(std::string_view locale) {
  locale = locale.substr(0, locale.find_first_of(".@"));
  std::string tag(locale);
  std::replace(tag.begin(), tag.end(), '_', '-');
  // The check runs after the cut, so "C.UTF-8" is dropped too, and an empty piece from "fr::de"
  // gives nothing.
  if (tag.empty() || tag == "C" || tag == "POSIX") return {};
  if (!std::all_of(tag.begin(), tag.end(), is_tag_character)) return {};
  return tag;
}

}  // namespace

std::vector<std::string> preferred_languages(
    const std::function<const char*(const char*)>& getenv) {
  std::string_view chosen;
  for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = getenv(name);
    if (value && *value) {
      chosen = value;
      break;
    }
  }
  std::vector<std::string> tags;
  while (!chosen.empty()) {
    const std::size_t colon = chosen.find(':');
    std::string tag = language_tag(chosen.substr(0, colon));
    if (!tag.empty() && std::find(tags.begin(), tags.end(), tag) == tags.end()) {
      tags.push_back(std::move(tag));
    }
    // A trailing ":" leaves an empty rest and ends the loop.
    chosen = colon == std::string_view::npos ? std::string_view() : chosen.substr(colon + 1);
  }
  return tags;
}

std::string languages_page_script(const std::vector<std::string>& languages) {
  if (languages.empty()) return {};
  // The tags hold letters, digits and "-" only, so they need no escaping.
  std::string list;
  // Example: ["fr-FR", "fr"] gives 'fr-FR', 'fr'.
  for (const std::string& tag : languages) list += (list.empty() ? "'" : ", '") + tag + "'";
  return "(() => {\n"
         "  const languages = Object.freeze([" +
         list +
         "]);\n"
         "  Object.defineProperty(Navigator.prototype, 'languages', {\n"
         "    configurable: true, enumerable: true, get: () => languages });\n"
         "  Object.defineProperty(Navigator.prototype, 'language', {\n"
         "    configurable: true, enumerable: true, get: () => languages[0] });\n"
         "})();\n";
}

}  // namespace varaza::shell
