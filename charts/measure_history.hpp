// The four tables of measured values the charts show, one entry per day number; zero at start-up
// and kept for the whole run.
#pragma once

#include <array>
#include <cstdint>

#include "calendar/day_number.hpp"
#include "log/day_record.hpp"

namespace pk {

// Day numbers 0 to 433: every effective day of a window whose end day date text can give.
inline constexpr int kHistoryDays = 434;

using HistoryTable = std::array<std::int16_t, kHistoryDays>;

struct MeasureHistory {
  HistoryTable miles{};
  HistoryTable weight{};
  HistoryTable time{};
  HistoryTable feel{};
};

extern MeasureHistory measureHistory;

// The table entry of a day; a day outside the tables is a programming fault.
std::int16_t historyValue(const HistoryTable& table, DayNumber day);

// Puts a day's four values into the four tables at that day's entry.
void storeHistoryDay(DayNumber day, const DayRecord& record);

}  // namespace pk
