// Periods from real calendar dates: a day's date is its record's date in the year its values
// belong to, so weeks run across the turn of the year like any others.
#include "pklog/days/period_totals.hpp"

#include <chrono>
#include <cstdio>

#include "pklog/basics/decimal_text.hpp"
#include "pklog/days/day_table.hpp"

namespace pk::pklog {

namespace {

// Finds the Thursday of the date's week and counts weeks in that Thursday's year. Friday
// 2027-01-01 has fromMonday 4, so its Monday is 2026-12-28 and its Thursday 2026-12-31; that lies
// 364 days after 2026-01-01, and 364 / 7 + 1 gives "2026-W53".
std::string weekOf(const CalendarDate& date) {
  using namespace std::chrono;
  const sys_days day = year{date.year} / date.month / date.day;
  // The ISO week belongs to the year of its Thursday.
  const weekday wd{day};
  const int fromMonday = static_cast<int>(wd.iso_encoding()) - 1;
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

std::string periodOf(const CalendarDate& date, SummaryPeriod by) {
  if (by == SummaryPeriod::kWeek) return weekOf(date);
  if (by == SummaryPeriod::kMonth) return monthOf(date);
  return std::to_string(date.year);
}

// The running sums of one period, of which the mean feel is made when it closes.
struct PeriodSums {
  long feelSum = 0;
  int feelDays = 0;

  // Feel and weight count as not given when 0, though the day itself is still counted. The first
  // weight is set once and the last is overwritten each time, so both are right only if days are
  // added in date order.
  void add(PeriodTotals& totals, const DayRecord& record) {
    ++totals.days;
    totals.miles += record.miles;
    totals.time += record.time;
    // Feels of 6, 0 and 8 make a sum of 14 over 2 days, a mean of 7.0, while totals.days rises by
    // 3.
    if (record.feel != 0) {
      feelSum += record.feel;
      ++feelDays;
    }
    if (record.weight != 0) {
      if (!totals.firstWeight) totals.firstWeight = record.weight;
      totals.lastWeight = record.weight;
    }
  }
  // Leaves the mean empty when no day had a feel, which also avoids dividing by zero, and clears
  // the sums so that the same object can serve the next period.
  void close(PeriodTotals& totals) {
    if (feelDays > 0) totals.meanFeel = static_cast<double>(feelSum) / feelDays;
    feelSum = 0;
    feelDays = 0;
  }
};

std::string optionalText(const std::optional<int>& value) {
  return value ? std::to_string(*value) : "-";
}

}  // namespace

// Compares each day's period with the last one only, so the days must come in date order;
// otherwise one period could appear as several rows.
std::vector<PeriodTotals> periodTotals(const std::vector<LogDay>& days, SummaryPeriod by) {
  std::vector<PeriodTotals> periods;
  PeriodSums sums;
  for (const LogDay& day : days) {
    if (!day.date) continue;
    const std::string period = periodOf(*day.date, by);
    if (periods.empty() || periods.back().period != period) {
      // The finished period must be closed before the next is pushed, or its feel sums would run
      // into the new one.
      if (!periods.empty()) sums.close(periods.back());
      PeriodTotals fresh;
      fresh.period = period;
      periods.push_back(fresh);
    }
    sums.add(periods.back(), day.record);
  }
  // No later day closes the last period, so it is closed here.
  if (!periods.empty()) sums.close(periods.back());
  return periods;
}

// The mean is taken over the days themselves, not over the periods' means, so a period with more
// feels weighs more.
PeriodTotals overallTotals(const std::vector<LogDay>& days) {
  PeriodTotals total;
  total.period = "total";
  PeriodSums sums;
  for (const LogDay& day : days)
    if (day.date) sums.add(total, day.record);
  sums.close(total);
  return total;
}

std::string periodTable(const std::vector<PeriodTotals>& periods, const PeriodTotals& total) {
  std::vector<std::vector<std::string>> rows{
      {"period", "days", "miles", "time", "mean-feel", "first-weight", "last-weight"}};
  // Points at the caller's totals rather than copying them; both arguments outlive the loop below.
  std::vector<const PeriodTotals*> shown;
  for (const PeriodTotals& p : periods)
    shown.push_back(&p);
  shown.push_back(&total);
  for (const PeriodTotals* period : shown) {
    const PeriodTotals& p = *period;
    const std::string feel = p.meanFeel ? fixedText(*p.meanFeel, 1) : "-";
    rows.push_back({p.period, std::to_string(p.days), std::to_string(p.miles),
                    std::to_string(p.time), feel, optionalText(p.firstWeight),
                    optionalText(p.lastWeight)});
  }
  return alignedColumns(rows);
}

}  // namespace pk::pklog
