// Fuzz target for pklog's dates: any text is a date of a record 1 to 433 or refused with a reason;
// a date of the year, printed in ISO form and read again in the year it was read with, names the
// same record.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "pklog/basics/log_dates.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const pk::pklog::YearRule rules[] = {{2026, 358, std::nullopt}, {2024, 1, 2024}, {1, 365, 9999}};
  for (const pk::pklog::YearRule& rule : rules) {
    std::string why;
    const std::optional<pk::pklog::DateInput> date = pk::pklog::readDate(text, rule, why);
    if (!date) {
      if (why.empty()) std::abort();
      continue;
    }
    if (date->day < 1 || date->day > pk::kLastDateDay) std::abort();
    if (date->year < 1 || date->year > 9999) std::abort();
    if (date->day > pk::kDaysInYear) continue;
    const pk::pklog::YearRule pinned{rule.thisYear, rule.today, date->year};
    const std::optional<pk::pklog::CalendarDate> shown = pk::pklog::dateOfDay(date->day, pinned);
    if (!shown) std::abort();
    std::string again;
    const std::optional<pk::pklog::DateInput> reread =
        pk::pklog::readDate(pk::pklog::isoText(*shown), pinned, again);
    if (!reread || reread->day != date->day || reread->year != date->year) std::abort();
  }
  return 0;
}
