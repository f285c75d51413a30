// The written days with their dates, as keptDays gives them for every year at once; records
// beyond the year have no date and no place in a picture.
#include "pklog/pictures/plot_days.hpp"

#include "pklog/days/kept_days.hpp"
#include "pklog/days/log_archives.hpp"
#include "pklog/days/log_days.hpp"

namespace pk::pklog {

using std::chrono::sys_days;

sys_days toSysDays(const CalendarDate& date) {
  using namespace std::chrono;
  return year{date.year} / month{static_cast<unsigned>(date.month)} /
         day{static_cast<unsigned>(date.day)};
}

DatedDays DatedDays::read(const std::string& logPath, const YearRule& rule,
                          std::optional<std::pair<int, int>> years) {
  LogFile log = openedLog(logPath);
  // Every year, each log record once: a pinned year dates the unstamped ones without taking the
  // stamped ones of other years away.
  const YearChoice choice{rule.pinnedYear, true};
  const LogToday today{rule.thisYear, rule.today};
  std::set<int> archives;
  for (const int year : archiveYears(logPath))
    if (!years || (year >= years->first && year <= years->second)) archives.insert(year);
  std::map<sys_days, DayRecord> written;
  for (const LogDay& day : keptDays(readKeptLog(log, archives), today, choice, DayFilter{})) {
    if (day.date) written.emplace(toSysDays(*day.date), day.record);
  }
  return DatedDays(std::move(written));
}

namespace {

sys_days yearStart(int year) {
  return std::chrono::year{year} / std::chrono::January / 1;
}

}  // namespace

std::optional<sys_days> DatedDays::firstWritten(std::optional<int> year) const {
  const auto found = year ? written_.lower_bound(yearStart(*year)) : written_.begin();
  if (found == written_.end() || (year && found->first >= yearStart(*year + 1))) {
    return std::nullopt;
  }
  return found->first;
}

std::optional<sys_days> DatedDays::lastWritten(std::optional<int> year) const {
  auto found = year ? written_.lower_bound(yearStart(*year + 1)) : written_.end();
  if (found == written_.begin()) return std::nullopt;
  --found;
  if (year && found->first < yearStart(*year)) return std::nullopt;
  return found->first;
}

std::vector<DatedRecord> DatedDays::range(sys_days from, sys_days to) const {
  std::vector<DatedRecord> days;
  if (to < from) return days;
  days.reserve(static_cast<std::size_t>((to - from).count() + 1));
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

}  // namespace pk::pklog
