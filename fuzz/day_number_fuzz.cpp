// Fuzz target for the date rules: any text gives a day number from -9 to 433 and never an error.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/run_state.hpp"
#include "calendar/day_number.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  pk::resetRunState();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const pk::DayNumber day = pk::dayNumberFromText(text);
  if (day < -9 || day > 433) std::abort();
  return 0;
}
