// The texts every command uses to name a day and a record.
#include "pklog/basics/command_context.hpp"

namespace pk::pklog {

std::string dayLabel(DayNumber day, const YearRule& rule) {
  const std::optional<CalendarDate> date = dateOfDay(day, rule);
  if (!date) return "day " + std::to_string(day);
  return isoText(*date) + " (day " + std::to_string(day) + ")";
}

std::string recordText(const DayRecord& record) {
  return "miles " + std::to_string(record.miles) + ", time " + std::to_string(record.time) +
         ", feel " + std::to_string(record.feel) + ", weight " + std::to_string(record.weight);
}

}  // namespace pk::pklog
