// The measure tables and the one checked way in and out of them.
#include "charts/measure_history.hpp"

#include <cassert>

#include "charts/chart_window.hpp"

namespace pk {

namespace {

// Every effective day of every window whose end day date text can give has its entry.
constexpr bool everyWindowDayInsideTables() {
  for (int end = kLowestEndDay; end <= kHighestEndDay; ++end) {
    for (int position = 0; position < kWindowLength; ++position) {
      const int day = effectiveDay(windowDay(static_cast<DayNumber>(end), position));
      if (day < 1 || day >= kHistoryDays) return false;
    }
  }
  return true;
}
static_assert(everyWindowDayInsideTables());

bool insideTables(DayNumber day) {
  return day >= 0 && day < kHistoryDays;
}

}  // namespace

MeasureHistory measureHistory;

std::int16_t historyValue(const HistoryTable& table, DayNumber day) {
  assert(insideTables(day));
  return table[static_cast<std::size_t>(day)];
}

void storeHistoryDay(DayNumber day, const DayRecord& record) {
  assert(insideTables(day));
  const auto entry = static_cast<std::size_t>(day);
  measureHistory.miles[entry] = record.miles;
  measureHistory.weight[entry] = record.weight;
  measureHistory.time[entry] = record.time;
  measureHistory.feel[entry] = record.feel;
}

}  // namespace pk
