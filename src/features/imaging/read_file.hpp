#pragma once
// Reading a whole photo or logo file into memory.
#include <cstdint>
#include <string>
#include <vector>

#include "result/expected.hpp"
#include "text/file_name.hpp"

namespace varaza::imaging {

// The bytes of the file at `path`. The error is the I/O error's text.
Expected<std::vector<std::uint8_t>, std::string> read_file(const FilePath& path);

}  // namespace varaza::imaging
