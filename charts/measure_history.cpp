// The measure tables and the one checked way in and out of them.
#include "charts/measure_history.hpp"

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

}  // namespace

MeasureHistory measureHistory;

// Checked in every build, not only with assertions on: a day outside the tables is never read
// or stored, whatever the calendar is later taught.
std::int16_t historyValue(const HistoryTable& table, DayNumber day) {
  return table.at(static_cast<std::size_t>(day));
}

void storeHistoryDay(DayNumber day, const DayRecord& record) {
  const auto entry = static_cast<std::size_t>(day);
  measureHistory.miles.at(entry) = record.miles;
  measureHistory.weight.at(entry) = record.weight;
  measureHistory.time.at(entry) = record.time;
  measureHistory.feel.at(entry) = record.feel;
}

}  // namespace pk
