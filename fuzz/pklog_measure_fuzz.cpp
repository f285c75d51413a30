// Fuzz target for pklog's measures: any text is a 16-bit value or refused with a reason; a value
// read, written as a decimal number and read again, is the same, with blanks around it or not.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "pklog/basics/measure_text.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string why;
  const std::optional<std::int16_t> value = pk::pklog::readMeasure(text, why);
  if (!value) {
    if (why.empty()) std::abort();
    return 0;
  }
  std::string again;
  if (pk::pklog::readMeasure(" " + std::string(text) + "\t", again) != value) std::abort();
  if (pk::pklog::readMeasure(std::to_string(*value), again) != value) std::abort();
  return 0;
}
