// The block chart as text, for the shapes the terminal test does not reach: each line within the
// width in both character sets, bars below 0 hanging from it, the extremes kept in the grid, the
// periods a narrow terminal cannot show named.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "pklog/pictures/plot_blocks.hpp"
#include "pklog/pictures/plot_series.hpp"
#include "tests/pklog/plot_days.hpp"
#include "tests/support/utf8.hpp"

namespace pk::test {
namespace {

using namespace std::chrono;
using pklog::DatedRecord;

std::vector<std::u32string> linesOf(const std::string& text) {
  std::vector<std::u32string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line))
    lines.push_back(decodeUtf8(line));
  return lines;
}

// The row of a tick label, and the rows that hold a glyph in the given column.
int labelRow(const std::vector<std::u32string>& lines, const std::u32string& label) {
  for (std::size_t r = 0; r < lines.size(); ++r)
    if (lines[r].find(label + U" ") == lines[r].find_first_not_of(U' ')) return static_cast<int>(r);
  return -1;
}

TEST(PlotBlocks, ShapesKeepToTheGridAndTheWidth) {
  const sys_days march1 = 2026y / March / 1;
  const std::vector<std::optional<int>> many(400, 5);
  const struct {
    const char* name;
    std::vector<DatedRecord> days;
    const char* shows;  // a text the chart must hold
  } cases[] = {
      {"empty range", {}, "no days to show"},
      {"nothing recorded", milesFrom(march1, {std::nullopt, std::nullopt}),
       "nothing recorded in this range"},
      {"all zero", milesFrom(march1, {0, 0, 0}), "Miles by day"},
      {"negatives", milesFrom(march1, {-8, 4, std::nullopt, -2}), "-10 "},
      {"extremes", milesFrom(march1, {-32768, 32767}), "-40000"},
      {"more days than columns", milesFrom(march1, many), "of 400 are left out"},
  };
  for (const auto& c : cases) {
    for (const bool utf8 : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (utf8 ? ", UTF-8" : ", ASCII"));
      const std::string text = pklog::plotBlocks(
          pklog::plotSeries(c.days, pklog::PlotMeasure::kMiles, pklog::PlotPeriod::kDay),
          {66, utf8, 12});
      EXPECT_NE(text.find(c.shows), std::string::npos) << text;
      for (const std::u32string& line : linesOf(text))
        EXPECT_LE(line.size(), 66u) << text;
      if (!utf8) {
        for (const unsigned char byte : text)
          ASSERT_LT(byte, 128u) << text;
      }
    }
  }
}

// The terminal's dates: the same calendar ticks as the SVG, chosen for its columns.
TEST(PlotBlocks, DatesTickOnCalendarBoundaries) {
  const struct {
    const char* name;
    sys_days first;
    int days;
    pklog::PlotPeriod period;
    int width;
    std::vector<std::string> labels;
  } cases[] = {
      {"five days: the Monday", 2026y / March / 1, 5, pklog::PlotPeriod::kDay, 60, {"Mar 2"}},
      {"three weeks: Mondays",
       2026y / March / 1,
       21,
       pklog::PlotPeriod::kDay,
       80,
       {"Mar 2", "Mar 9", "Mar 16"}},
      {"the year's turn",
       2025y / December / 20,
       26,
       pklog::PlotPeriod::kDay,
       100,
       {"Dec 22", "Dec 29", "Jan 5, 2026", "Jan 12"}},
      {"a year by week: quarters",
       2026y / January / 1,
       365,
       pklog::PlotPeriod::kWeek,
       80,
       {"Jan", "Apr", "Jul", "Oct"}},
      {"a year by month: months",
       2026y / January / 1,
       365,
       pklog::PlotPeriod::kMonth,
       80,
       {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = pklog::plotBlocks(
        pklog::plotSeries(milesFrom(c.first, std::vector<std::optional<int>>(
                                                 static_cast<std::size_t>(c.days), 4)),
                          pklog::PlotMeasure::kMiles, c.period),
        {c.width, true, 12});
    const std::vector<std::u32string> lines = linesOf(text);
    // The line below the time axis, its labels apart by two blanks at least.
    std::size_t axis = 0;
    while (axis < lines.size() && lines[axis].find(U'└') == std::u32string::npos)
      ++axis;
    ASSERT_LT(axis + 1, lines.size()) << text;
    std::string dates;
    for (const char32_t c32 : lines[axis + 1])
      dates += static_cast<char>(c32);
    std::vector<std::string> labels;
    std::istringstream words(std::regex_replace(dates, std::regex("  +"), "|"));
    for (std::string label; std::getline(words, label, '|');)
      if (!label.empty() && label != " ") labels.push_back(label.substr(label.front() == ' '));
    EXPECT_EQ(labels, c.labels) << text;
  }
}

TEST(PlotBlocks, NegativeBarsHangFromZero) {
  // -10 and 5 on a scale of -10 to 5 by 5: the first bar fills every row from 0 down to -10, the
  // second every row from 0 up to 5, and nothing crosses the 0 row's boundary the wrong way.
  const std::string text =
      pklog::plotBlocks(pklog::plotSeries(milesFrom(2026y / March / 1, {-10, 5}),
                                          pklog::PlotMeasure::kMiles, pklog::PlotPeriod::kDay),
                        {40, true, 12});
  const std::vector<std::u32string> lines = linesOf(text);
  const int top = labelRow(lines, U"5"), zero = labelRow(lines, U"0");
  const int bottom = labelRow(lines, U"-10");
  ASSERT_TRUE(top > 0 && zero > top && bottom > zero) << text;
  const std::size_t axis = lines[static_cast<std::size_t>(top)].find(U'┤');
  ASSERT_NE(axis, std::u32string::npos) << text;
  // The first bar starts at the axis; the second where the top row has its first glyph.
  const std::size_t first = axis + 1;
  const std::size_t second = lines[static_cast<std::size_t>(top)].find_first_not_of(U' ', first);
  ASSERT_NE(second, std::u32string::npos) << text;
  for (int r = top; r < bottom; ++r) {
    const std::u32string& line = lines[static_cast<std::size_t>(r)];
    auto at = [&](std::size_t c) { return c < line.size() ? line[c] : U' '; };
    EXPECT_EQ(at(first), r < zero ? U' ' : U'█') << "row " << r << "\n" << text;
    EXPECT_EQ(at(second), r < zero ? U'█' : U' ') << "row " << r << "\n" << text;
  }
}

TEST(PlotBlocks, WeightPointsSitOnTheirTickRows) {
  // 160, nothing, 155, 150 on a scale of 145 to 165 by 5 (a step of room beyond the ends): each
  // point on the row its tick labels, the gap left empty.
  std::vector<DatedRecord> days;
  const std::optional<int> weights[] = {160, std::nullopt, 155, 150};
  for (int i = 0; i < 4; ++i) {
    std::optional<DayRecord> record;
    if (weights[i]) record = DayRecord{2, static_cast<std::int16_t>(*weights[i]), 0, 0};
    days.push_back({sys_days{2026y / March / 1} + std::chrono::days{i}, record});
  }
  for (const bool utf8 : {true, false}) {
    SCOPED_TRACE(utf8 ? "UTF-8" : "ASCII");
    const std::string text = pklog::plotBlocks(
        pklog::plotSeries(days, pklog::PlotMeasure::kWeight, pklog::PlotPeriod::kDay),
        {40, utf8, 12});
    const std::vector<std::u32string> lines = linesOf(text);
    const char32_t point = utf8 ? U'•' : U'*';
    std::vector<int> pointRows;
    std::vector<std::size_t> counts;  // one period's columns on each row: the gap drew nothing
    for (std::size_t r = 0; r < lines.size(); ++r) {
      const std::size_t count = std::count(lines[r].begin(), lines[r].end(), point);
      if (count == 0) continue;
      pointRows.push_back(static_cast<int>(r));
      counts.push_back(count);
    }
    EXPECT_TRUE(std::all_of(counts.begin(), counts.end(), [&](std::size_t c) {
      return c == counts[0];
    })) << text;
    EXPECT_EQ(pointRows, (std::vector<int>{labelRow(lines, U"160"), labelRow(lines, U"155"),
                                           labelRow(lines, U"150")}))
        << text;
  }
}

}  // namespace
}  // namespace pk::test
