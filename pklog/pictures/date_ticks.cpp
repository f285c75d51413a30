// Tick kinds tried from the finest to the coarsest, as the usual date locators do: the first
// whose labels do not touch at the axis's width wins, so a longer range or a narrower chart
// moves to coarser boundaries rather than to every nth period.
#include "pklog/pictures/date_ticks.hpp"

#include <algorithm>
#include <array>

namespace pk::pklog {

namespace {

using namespace std::chrono;

enum class TickKind { kDay, kMonday, kMonth, kQuarter, kYear };

struct Ladder {
  TickKind kind;
  int years = 1;  // for kYear: every nth year
};

constexpr std::array<Ladder, 11> kLadder = {{{TickKind::kDay},
                                             {TickKind::kMonday},
                                             {TickKind::kMonth},
                                             {TickKind::kQuarter},
                                             {TickKind::kYear, 1},
                                             {TickKind::kYear, 2},
                                             {TickKind::kYear, 5},
                                             {TickKind::kYear, 10},
                                             {TickKind::kYear, 20},
                                             {TickKind::kYear, 50},
                                             {TickKind::kYear, 100}}};

constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Ticks finer than the chart's periods would fall inside them, several to a bar.
bool finerThan(TickKind kind, PlotPeriod period) {
  switch (period) {
    case PlotPeriod::kDay:
      return false;
    case PlotPeriod::kWeek:
      return kind == TickKind::kDay;
    case PlotPeriod::kMonth:
      return kind == TickKind::kDay || kind == TickKind::kMonday;
  }
  return false;
}

// The first boundary of the kind on or after `day`.
sys_days nextBoundary(sys_days day, const Ladder& step) {
  const year_month_day date{day};
  switch (step.kind) {
    case TickKind::kDay:
      return day;
    case TickKind::kMonday:
      return day + (Monday - weekday{day});
    case TickKind::kMonth:
    case TickKind::kQuarter: {
      const unsigned months = step.kind == TickKind::kMonth ? 1 : 3;
      year_month first = date.year() / date.month();
      if (date.day() != 1d) first += std::chrono::months{1};
      while ((static_cast<unsigned>(first.month()) - 1) % months != 0)
        first += std::chrono::months{1};
      return first / 1;
    }
    case TickKind::kYear: {
      int y = static_cast<int>(date.year());
      if (date.month() != January || date.day() != 1d) ++y;
      while (y % step.years != 0)
        ++y;
      return year{y} / January / 1;
    }
  }
  return day;
}

sys_days afterBoundary(sys_days day, const Ladder& step) {
  switch (step.kind) {
    case TickKind::kDay:
      return day + days{1};
    case TickKind::kMonday:
      return day + days{7};
    case TickKind::kMonth:
      return sys_days{year_month_day{day} + months{1}};
    case TickKind::kQuarter:
      return sys_days{year_month_day{day} + months{3}};
    case TickKind::kYear:
      return sys_days{year_month_day{day} + years{step.years}};
  }
  return day + days{1};
}

std::string label(sys_days day, TickKind kind, bool withYear) {
  const year_month_day date{day};
  const std::string yearText = std::to_string(static_cast<int>(date.year()));
  if (kind == TickKind::kYear) return yearText;
  std::string text = kMonths[static_cast<unsigned>(date.month()) - 1];
  if (kind == TickKind::kDay || kind == TickKind::kMonday) {
    // Appended apart: GCC 12 at -O3 takes " " + a string for an overlapping copy (-Wrestrict).
    text += ' ';
    text += std::to_string(static_cast<unsigned>(date.day()));
    if (withYear) text += ", " + yearText;
  } else if (withYear) {
    text += " " + yearText;
  }
  return text;
}

std::vector<DateTick> ticksOf(const PlotSeries& series, const Ladder& step) {
  std::vector<DateTick> ticks;
  const std::vector<PlotPoint>& points = series.points;
  std::size_t period = 0;
  int lastYear = 0;
  for (sys_days day = nextBoundary(points.front().start, step); day <= series.last;
       day = afterBoundary(day, step)) {
    while (period + 1 < points.size() && points[period + 1].start <= day)
      ++period;
    const sys_days start = points[period].start;
    const double within =
        day == start ? 0.5
                     : ((day - start).count() + 0.5) /
                           static_cast<double>((periodEnd(start, series.period) - start).count());
    const int y = static_cast<int>(year_month_day{day}.year());
    ticks.push_back(DateTick{day, static_cast<double>(period) + within,
                             label(day, step.kind, !ticks.empty() && y != lastYear)});
    lastYear = y;
  }
  return ticks;
}

bool roomFor(const std::vector<DateTick>& ticks, const TickRoom& room) {
  for (std::size_t i = 1; i < ticks.size(); ++i) {
    const double apart = (ticks[i].at - ticks[i - 1].at) * room.slot;
    const double needed =
        (room.labelWidth(ticks[i - 1].label) + room.labelWidth(ticks[i].label)) / 2 + room.gap;
    if (apart < needed) return false;
  }
  return true;
}

}  // namespace

std::vector<DateTick> dateTicks(const PlotSeries& series, const TickRoom& room) {
  if (series.points.empty()) return {};
  for (const Ladder& step : kLadder) {
    if (finerThan(step.kind, series.period)) continue;
    std::vector<DateTick> ticks = ticksOf(series, step);
    if (!ticks.empty() && roomFor(ticks, room)) return ticks;
  }
  // Nothing fits (a few days at a width too small for one label each): the first period alone.
  const sys_days first = series.points.front().start;
  return {
      DateTick{first, 0.5,
               label(first, series.period == PlotPeriod::kMonth ? TickKind::kMonth : TickKind::kDay,
                     false)}};
}

}  // namespace pk::pklog
