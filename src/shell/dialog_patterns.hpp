#pragma once
// GTK matches file patterns case-sensitively; a photographer's "LOGO.PNG" is still a PNG.
#include <string>
#include <string_view>

namespace varaza::shell {

// The glob for names ending in "." + `extension`, letters of either case, every other
// character literal: "jpg" gives "*.[jJ][pP][gG]".
std::string case_insensitive_pattern(std::string_view extension);

}  // namespace varaza::shell
