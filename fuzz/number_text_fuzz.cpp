// Fuzz target for the number rules: any text gives a finite value, and rounding either gives a
// 16-bit whole number within half of it or reports error 6 for a value outside the range.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/run_state.hpp"
#include "rules/number_text.hpp"
#include "rules/run_time_error.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  pk::resetRunState();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const pk::Real value = pk::numberFromText(text);
  if (!std::isfinite(value)) std::abort();
  try {
    const std::int16_t whole = pk::roundToInt16(value);
    if (std::fabs(value - whole) > 0.5L) std::abort();
  } catch (const pk::RunTimeError& error) {
    if (error.number != 6 || (value > -32768.5L && value < 32767.5L)) std::abort();
  }
  return 0;
}
