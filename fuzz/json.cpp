// The strict JSON reader on whole documents, every value kept.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "json/value.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto value = varaza::json::parse(text)) (void)value->describe();
  return 0;
}
