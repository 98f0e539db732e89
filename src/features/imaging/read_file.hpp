#pragma once
// Reading a whole photo or logo file into memory.
#include <cstdint>
#include <string>
#include <vector>

#include "result/expected.hpp"

namespace varaza::imaging {

// The bytes of the file at `os_path` (the operating system's bytes for the name). The
// error is the I/O error's text.
Expected<std::vector<std::uint8_t>, std::string> read_file(const std::string& os_path);

}  // namespace varaza::imaging
