// Periods from real calendar dates: a day's date is its record's date in the year the rule gave
// it, so weeks run across the turn of the year like any others.
#include "pklog/period_totals.hpp"

#include <chrono>
#include <cstdio>

#include "pklog/day_table.hpp"

namespace pk::pklog {

namespace {

// Folds days into one row of totals for each run of the same ISO week or calendar month, and lays
// the rows out as a text table. periodTotals compares a day's label with the last row's only, so
// the days must come in date order or a period would be split over several rows. Feel is summed
// outside the rows and becomes a mean when its row is closed.
std::string weekOf(const CalendarDate& date) {
  using namespace std::chrono;
  const sys_days day = year{date.year} / date.month / date.day;
  // The ISO week belongs to the year of its Thursday.
  const weekday wd{day};
  const int fromMonday = static_cast<int>(wd.iso_encoding()) - 1;
  // Friday 1 January 2027 goes back 4 days to Monday and on 3 to Thursday 31 December 2026, 364
  // days after that year's start: 364 / 7 + 1 gives "2026-W53".
  const sys_days thursday = day - days{fromMonday} + days{3};
  const year_month_day thursdayDate{thursday};
  const sys_days yearStart = thursdayDate.year() / January / 1;
  const int week = static_cast<int>((thursday - yearStart).count() / 7) + 1;
  char text[32];
  std::snprintf(text, sizeof text, "%04d-W%02d", static_cast<int>(thursdayDate.year()), week);
  return text;
}

std::string monthOf(const CalendarDate& date) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d", date.year, date.month);
  return text;
}

std::string optionalText(const std::optional<int>& value) {
  return value ? std::to_string(*value) : "-";
}

}  // namespace

std::vector<PeriodTotals> periodTotals(const std::vector<LogDay>& days, bool byWeek) {
  std::vector<PeriodTotals> periods;
  long feelSum = 0;
  int feelDays = 0;
  // Works on the last row, so it must run before the next row is pushed. With no feel recorded,
  // meanFeel is left unset.
  auto closeFeel = [&] {
    if (!periods.empty() && feelDays > 0) {
      periods.back().meanFeel = static_cast<double>(feelSum) / feelDays;
    }
    feelSum = 0;
    feelDays = 0;
  };
  for (const LogDay& day : days) {
    if (!day.date) continue;
    const std::string period = byWeek ? weekOf(*day.date) : monthOf(*day.date);
    if (periods.empty() || periods.back().period != period) {
      closeFeel();
      PeriodTotals fresh;
      fresh.period = period;
      periods.push_back(fresh);
    }
    PeriodTotals& totals = periods.back();
    ++totals.days;
    totals.miles += day.record.miles;
    totals.time += day.record.time;
    // A 0 stays out of the mean: feels of 6, 0 and 9 give 7.5, not 5.
    if (day.record.feel != 0) {
      feelSum += day.record.feel;
      ++feelDays;
    }
    if (day.record.weight != 0) {
      // Set once, while lastWeight follows each weighing; a single one fills both.
      if (!totals.firstWeight) totals.firstWeight = day.record.weight;
      totals.lastWeight = day.record.weight;
    }
  }
  // No later period comes to close the last row.
  closeFeel();
  return periods;
}

std::string periodTable(const std::vector<PeriodTotals>& periods) {
  std::vector<std::vector<std::string>> rows{
      {"period", "days", "miles", "time", "mean-feel", "first-weight", "last-weight"}};
  for (const PeriodTotals& p : periods) {
    char feel[32] = "-";
    if (p.meanFeel) std::snprintf(feel, sizeof feel, "%.1f", *p.meanFeel);
    rows.push_back({p.period, std::to_string(p.days), std::to_string(p.miles),
                    std::to_string(p.time), feel, optionalText(p.firstWeight),
                    optionalText(p.lastWeight)});
  }
  return alignedColumns(rows);
}

}  // namespace pk::pklog
