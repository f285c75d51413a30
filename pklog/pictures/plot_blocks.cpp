// The block chart's grid: tick steps split into whole rows, so that 0 falls on a row boundary
// and every bar grows from it, up for positive values and down for negative ones.
#include "pklog/pictures/plot_blocks.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "pklog/pictures/date_ticks.hpp"
#include "pklog/pictures/plot_scale.hpp"
#include "pklog/pictures/plot_text.hpp"

namespace pk::pklog {

namespace {

struct Glyphs {
  const char* const* up;    // fill from the bottom, in eighths 0 to 8
  const char* const* down;  // fill from the top
  const char* point;
  const char* axis;
  const char* tickAxis;
  const char* corner;
  const char* rule;
  const char* target;
};

constexpr const char* kUtf8Up[] = {" ", "▁", "▂", "▃", "▄", "▅", "▆", "▇", "█"};
constexpr const char* kUtf8Down[] = {" ", "▔", "▔", "▀", "▀", "▀", "█", "█", "█"};
constexpr const char* kAsciiUp[] = {" ", "_", "_", "_", "#", "#", "#", "#", "#"};
constexpr const char* kAsciiDown[] = {" ", "-", "-", "-", "#", "#", "#", "#", "#"};
constexpr Glyphs kUtf8{kUtf8Up, kUtf8Down, "•", "│", "┤", "└", "─", "┈"};
constexpr Glyphs kAscii{kAsciiUp, kAsciiDown, "*", "|", "+", "+", "-", "."};

using Row = std::vector<std::string>;  // one glyph a cell

std::string joined(const std::string& label, const Row& cells) {
  std::string line = label;
  for (const std::string& cell : cells)
    line += cell;
  while (!line.empty() && line.back() == ' ')
    line.pop_back();
  return line + "\n";
}

std::string fitted(std::string text, int width) {
  if (static_cast<int>(text.size()) > width) text.resize(static_cast<std::size_t>(width));
  return text + "\n";
}

std::string padLeft(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

void putText(Row& row, int at, const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int column = at + static_cast<int>(i);
    if (column >= 0 && column < static_cast<int>(row.size())) row[column] = std::string(1, text[i]);
  }
}

}  // namespace

std::string plotBlocks(const PlotSeries& series, BlockLayout layout) {
  const Glyphs& g = layout.utf8 ? kUtf8 : kAscii;
  const bool asLine = drawnAsLine(series.measure);
  const bool any = std::any_of(series.points.begin(), series.points.end(),
                               [](const PlotPoint& point) { return point.value.has_value(); });
  const ValueScale scale =
      seriesScale(series, 4, series.target ? std::optional(series.target->total) : std::nullopt);
  const int steps = static_cast<int>(scale.ticks.size()) - 1;
  const int rowsPerStep =
      std::max(1, static_cast<int>(std::lround(static_cast<double>(layout.height) / steps)));
  const int rows = steps * rowsPerStep;
  const double unit = scale.step / rowsPerStep;

  std::size_t labelWidth = 0;
  for (const double tick : scale.ticks)
    labelWidth = std::max(labelWidth, valueText(tick).size());
  labelWidth += 1;
  const int width = std::max(layout.width, static_cast<int>(labelWidth) + 20);
  const int columns = width - static_cast<int>(labelWidth) - 1;

  const std::size_t total = series.points.size();
  const std::size_t shown = std::min(total, static_cast<std::size_t>(columns));
  const std::size_t skipped = total - shown;
  const int slot = shown == 0 ? 1 : std::clamp(columns / static_cast<int>(shown), 1, 6);
  const int barWidth = slot >= 3 ? slot - 1 : slot;

  // The rows of bars, then the time axis, on which a point at the scale's lowest value sits.
  std::vector<Row> grid(static_cast<std::size_t>(rows),
                        Row(static_cast<std::size_t>(columns), " "));
  grid.emplace_back(static_cast<std::size_t>(columns), g.rule);
  for (std::size_t i = 0; i < shown; ++i) {
    const PlotPoint& point = series.points[skipped + i];
    if (!point.value) continue;
    const double v = *point.value;
    const int left = static_cast<int>(i) * slot;
    auto paint = [&](int r, const char* glyph) {
      for (int c = left; c < left + barWidth && c < columns; ++c)
        grid[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = glyph;
    };
    if (asLine) {
      // On the row boundary nearest the value: a tick's value on its labelled row.
      const int r = std::clamp(static_cast<int>(std::lround((scale.high - v) / unit)), 0, rows);
      paint(r, g.point);
      continue;
    }
    // The row just above 0 and the one just below it; either may be missing at the scale's ends.
    const int zeroRow = static_cast<int>(std::lround((scale.high - 0) / unit));
    if (v == 0) {
      if (zeroRow > 0) {
        paint(zeroRow - 1, g.up[1]);
      } else {
        paint(0, g.down[1]);
      }
      continue;
    }
    for (int r = 0; r < rows; ++r) {
      // Counted in whole rows from 0, not down from the top: high - r * unit lands a hair below 0
      // for the row above it (steps of 5, 10, 50), which then drew nothing.
      const double top = (zeroRow - r) * unit, bottom = top - unit;
      double fill = 0;
      if (v > 0 && bottom >= 0) fill = std::clamp((v - bottom) / unit, 0.0, 1.0);
      if (v < 0 && top <= 0) fill = std::clamp((top - v) / unit, 0.0, 1.0);
      int eighths = static_cast<int>(std::lround(fill * 8));
      // A bar too small for an eighth still shows, next to 0.
      if (eighths == 0 && fill > 0 && (r == zeroRow - 1 || r == zeroRow)) eighths = 1;
      if (eighths > 0) paint(r, v > 0 ? g.up[eighths] : g.down[eighths]);
    }
  }
  if (series.target) {
    // Through the blanks of the row nearest the target, behind the bars.
    const int r = std::clamp(
        static_cast<int>(std::lround((scale.high - series.target->total) / unit)), 0, rows - 1);
    for (std::string& cell : grid[static_cast<std::size_t>(r)])
      if (cell == " ") cell = g.target;
  }
  if (!any) {
    const std::string message = total == 0 ? "no days to show" : "nothing recorded in this range";
    putText(grid[static_cast<std::size_t>(rows / 2)],
            std::max(0, (columns - static_cast<int>(message.size())) / 2), message);
  }

  std::string text = fitted(chartTitle(series), width);
  if (series.target) {
    for (const std::string& line :
         wrappedLines(std::string(g.target) + g.target + " " + targetSentence(series),
                      static_cast<std::size_t>(width)))
      text += line + "\n";
  }
  text += fitted(valueAxisTitle(series), width);
  for (int r = 0; r < rows; ++r) {
    const bool ticked = r % rowsPerStep == 0;
    const std::string label =
        ticked ? valueText(scale.ticks[static_cast<std::size_t>(steps - r / rowsPerStep)]) : "";
    text += joined(padLeft(label, labelWidth - 1) + " " + (ticked ? g.tickAxis : g.axis),
                   grid[static_cast<std::size_t>(r)]);
  }
  text += joined(padLeft(valueText(scale.low), labelWidth - 1) + " " + g.corner,
                 grid[static_cast<std::size_t>(rows)]);

  // The same calendar ticks as the SVG, over the periods shown, each label centred on its day
  // and kept inside the chart.
  PlotSeries shownSeries = series;
  shownSeries.points.assign(series.points.begin() + static_cast<std::ptrdiff_t>(skipped),
                            series.points.end());
  Row dates(static_cast<std::size_t>(columns), " ");
  const TickRoom room{static_cast<double>(slot),
                      [](std::string_view label) { return static_cast<double>(label.size()); }, 2};
  int free = 0;  // the first column after the last label and its blank
  for (const DateTick& tick : dateTicks(shownSeries, room)) {
    const int size = static_cast<int>(tick.label.size());
    const int centre = static_cast<int>(std::floor(tick.at * slot));
    const int at = std::clamp(centre - size / 2, 0, std::max(0, columns - size));
    // Moved inward at the chart's end, a label could reach its neighbour: it is left out then.
    if (at < free) continue;
    putText(dates, at, tick.label);
    free = at + size + 1;
  }
  text += joined(std::string(labelWidth + 1, ' '), dates);
  const std::string timeTitle = timeAxisTitle(series);
  text += std::string(labelWidth + 1 +
                          static_cast<std::size_t>(
                              std::max(0, (columns - static_cast<int>(timeTitle.size())) / 2)),
                      ' ') +
          timeTitle + "\n";
  if (skipped > 0) {
    for (const std::string& line :
         wrappedLines("The first " + std::to_string(skipped) + " of " + std::to_string(total) +
                          " are left out for the terminal's width; --by week or month shows more.",
                      static_cast<std::size_t>(width)))
      text += line + "\n";
  }
  return text;
}

}  // namespace pk::pklog
