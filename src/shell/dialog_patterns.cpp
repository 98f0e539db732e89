/*
 * Builds a GTK file glob for one extension by hand, one bracket class per letter or special
 * character.
 */
#include "shell/dialog_patterns.hpp"

namespace varaza::shell {

std::string case_insensitive_pattern(std::string_view extension) {
  std::string pattern = "*.";
  for (const char c : extension) {
    const bool lower = c >= 'a' && c <= 'z';
    const bool upper = c >= 'A' && c <= 'Z';
    if (lower || upper) {
      // ASCII letters of the two cases are 32 apart; other bytes, non-ASCII included, pass through
      // unchanged.
      const char other = static_cast<char>(lower ? c - 32 : c + 32);
      pattern += {'[', c, other, ']'};
    } else if (c == '*' || c == '?' || c == '[' || c == '\\') {
      pattern += {'[', c, ']'};  // a one-character class matches the character itself
    } else {
      pattern += c;
    }
  }
  return pattern;
}

}  // namespace varaza::shell
