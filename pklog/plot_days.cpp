// The written days with their dates, as logDays gives them; records beyond the year have no date
// and no place in a picture.
#include "pklog/plot_days.hpp"

#include "pklog/log_days.hpp"

namespace pk::pklog {

using std::chrono::sys_days;

// The date must have a month from 1 to 12; the day is not checked, so 30 February 2023 counts on
// to 2 March.
sys_days toSysDays(const CalendarDate& date) {
  using namespace std::chrono;
  return year{date.year} / month{static_cast<unsigned>(date.month)} /
         day{static_cast<unsigned>(date.day)};
}

DatedDays DatedDays::read(const std::string& logPath, const YearRule& rule) {
  LogFile log = openedLog(logPath);
  std::map<sys_days, DayRecord> written;
  // Days come unfiltered, and one without a date is dropped, since the map is keyed by date.
  for (const LogDay& day : logDays(readLog(log), rule, DayFilter{})) {
    if (day.date) written.emplace(toSysDays(*day.date), day.record);
  }
  return DatedDays(std::move(written));
}

std::optional<sys_days> DatedDays::firstWritten() const {
  if (written_.empty()) return std::nullopt;
  return written_.begin()->first;
}

std::optional<sys_days> DatedDays::lastWritten() const {
  if (written_.empty()) return std::nullopt;
  return written_.rbegin()->first;
}

std::vector<DatedRecord> DatedDays::range(sys_days from, sys_days to) const {
  std::vector<DatedRecord> days;
  // Tested before the reserve, where a negative count would turn into a huge size.
  if (to < from) return days;
  days.reserve(static_cast<std::size_t>((to - from).count() + 1));
  // One search, then map and calendar advance together: from 3 to 5 March with only the 4th
  // written gives three entries, the middle one with a record.
  auto next = written_.lower_bound(from);
  for (sys_days day = from; day <= to; day += std::chrono::days{1}) {
    std::optional<DayRecord> record;
    if (next != written_.end() && next->first == day) {
      record = next->second;
      ++next;
    }
    days.push_back(DatedRecord{day, record});
  }
  return days;
}

bool DatedDays::holdsYear(int year) const {
  using namespace std::chrono;
  // The first record on or after 1 January decides: if it falls in a later year, this one has
  // none.
  const sys_days first = std::chrono::year{year} / January / 1;
  const auto found = written_.lower_bound(first);
  return found != written_.end() &&
         found->first < sys_days{std::chrono::year{year + 1} / January / 1};
}

}  // namespace pk::pklog
