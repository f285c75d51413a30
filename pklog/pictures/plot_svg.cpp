// Chart geometry: the frame takes what the margins leave, each period an equal slot across it.
#include "pklog/pictures/plot_svg.hpp"

#include <algorithm>
#include <cmath>

#include "pklog/pictures/date_ticks.hpp"
#include "pklog/pictures/plot_scale.hpp"
#include "pklog/pictures/plot_text.hpp"
#include "pklog/pictures/svg_writer.hpp"

namespace pk::pklog {

namespace {

// Draws one series as an SVG picture and returns it as a string. plotSvg settles the scale first,
// then the heading lines, and only then the frame, because the margins depend on the heading's
// height and the widest tick label. The axis, bar, line and target helpers turn values and periods
// into coordinates from that shared frame and scale. All of them append to one MarkupWriter, so
// the order of the calls is also the order of painting, later shapes lying over earlier ones.
constexpr double kRight = 24, kTop = 44, kBottom = 62;
constexpr double kTickFont = 12;
constexpr const char* kFont = "sans-serif";
constexpr const char* kBarColour = "#2f6fb0";
constexpr const char* kLineColour = "#b0452f";
constexpr const char* kTargetColour = "#b07a00";

// The top left corner and the size of the plotting area. SVG's y grows downward, so the bottom
// edge is y + height.
struct Frame {
  double x, y, width, height;
};

void valueAxis(MarkupWriter& svg, const Frame& frame, const ValueScale& scale) {
  for (const double tick : scale.ticks) {
    // One minus the fraction puts low values at the bottom: with a frame at y 44 and 200 high, a
    // tick of 5 on a scale of 0 to 20 lies at 44 + 200 * 0.75 = 194.
    const double y = frame.y + frame.height * (1 - scale.fraction(tick));
    const std::string at = svgNumber(y);
    svg.empty("line", {{"class", "grid"},
                       {"x1", svgNumber(frame.x)},
                       {"x2", svgNumber(frame.x + frame.width)},
                       {"y1", at},
                       {"y2", at},
                       {"stroke", tick == 0 ? "#888" : "#e2e2e2"},
                       {"stroke-width", "1"}});
    svg.empty("line", {{"class", "tick"},
                       {"data-value", valueText(tick)},
                       {"x1", svgNumber(frame.x - 5)},
                       {"x2", svgNumber(frame.x)},
                       {"y1", at},
                       {"y2", at},
                       {"stroke", "#333"}});
    // Text is placed by its baseline, so 4 units are added to centre the digits on the tick.
    svg.text("text",
             {{"class", "tick-label"},
              {"x", svgNumber(frame.x - 8)},
              {"y", svgNumber(y + 4)},
              {"text-anchor", "end"},
              {"font-family", kFont},
              {"font-size", svgNumber(kTickFont)},
              {"fill", "#333"}},
             valueText(tick));
  }
}

// A label's width at the tick font, from the widest glyphs of a sans-serif (digits and capitals
// run about 0.6 em), so that the labels chosen leave room between them in any such font.
double labelWidth(std::string_view text) {
  // Comes to 7.8 units a character, so a seven-character label such as 2026-03 is taken as 54.6
  // wide. It counts bytes, which only overstates the width of characters beyond ASCII.
  return 0.65 * kTickFont * static_cast<double>(text.size());
}

void timeAxis(MarkupWriter& svg, const PlotSeries& series, const Frame& frame, double svgWidth) {
  const std::size_t count = series.points.size();
  // Keeps the slot width below from being divided by zero.
  if (count == 0) return;
  const double slot = frame.width / static_cast<double>(count);
  const double base = frame.y + frame.height;
  for (const DateTick& tick : dateTicks(series, TickRoom{slot, labelWidth, kTickFont})) {
    // The tick's position is counted in slots from the frame's left edge.
    const double x = frame.x + slot * tick.at;
    const std::string date = isoDate(tick.date);
    svg.empty("line", {{"class", "date-tick"},
                       {"data-date", date},
                       {"x1", svgNumber(x)},
                       {"x2", svgNumber(x)},
                       {"y1", svgNumber(base)},
                       {"y2", svgNumber(base + 5)},
                       {"stroke", "#333"}});
    // A label at either end of the axis moves inward rather than past the picture's edge.
    const double half = labelWidth(tick.label) / 2 + 2;
    // The inner max keeps the clamp's upper bound from falling below its lower one when a label is
    // wider than the picture. For a ten-character label half is 41, so at x 700 in a picture 720
    // wide the text moves to 679, while its tick mark stays at 700.
    const double textX = std::clamp(x, half, std::max(half, svgWidth - half));
    svg.text("text",
             {{"class", "date-label"},
              {"data-date", date},
              {"x", svgNumber(textX)},
              {"y", svgNumber(base + 19)},
              {"text-anchor", "middle"},
              {"font-family", kFont},
              {"font-size", svgNumber(kTickFont)},
              {"fill", "#333"}},
             tick.label);
  }
}

void bars(MarkupWriter& svg, const PlotSeries& series, const Frame& frame,
          const ValueScale& scale) {
  // Needs at least one point; plotSvg skips the call for an empty series.
  const double slot = frame.width / static_cast<double>(series.points.size());
  // The scale of a bar measure is built to take in 0, so this baseline lies within the frame.
  const double baseY = frame.y + frame.height * (1 - scale.fraction(0));
  for (std::size_t i = 0; i < series.points.size(); ++i) {
    const PlotPoint& point = series.points[i];
    if (!point.value) continue;
    // A tenth of the slot is left free on either side: in a slot of 10 the bar runs from 1 to 9.
    const double x = frame.x + slot * (static_cast<double>(i) + 0.1);
    const double width = slot * 0.8;
    const std::string date = periodLabel(point.start, series.period);
    // A bar of no height would be invisible, so a recorded 0 gets a thick stroke on the baseline.
    // That tells a rest day from a gap, where nothing is drawn.
    if (*point.value == 0) {
      svg.empty("line", {{"class", "zero"},
                         {"data-date", date},
                         {"x1", svgNumber(x)},
                         {"x2", svgNumber(x + width)},
                         {"y1", svgNumber(baseY)},
                         {"y2", svgNumber(baseY)},
                         {"stroke", kBarColour},
                         {"stroke-width", "3"}});
      continue;
    }
    const double valueY = frame.y + frame.height * (1 - scale.fraction(*point.value));
    // Opened and closed rather than written as an empty element, so that it can hold the title
    // browsers show on hover. The min and abs keep the height from going negative whichever side
    // of the baseline the value is on.
    svg.open("rect", {{"class", "bar"},
                      {"data-date", date},
                      {"data-value", valueText(*point.value)},
                      {"x", svgNumber(x)},
                      {"y", svgNumber(std::min(valueY, baseY))},
                      {"width", svgNumber(width)},
                      {"height", svgNumber(std::abs(baseY - valueY))},
                      {"fill", kBarColour}});
    svg.text("title", {}, date + ": " + valueText(*point.value));
    svg.close("rect");
  }
}

// The line joins the recorded periods, across unrecorded ones too, as a trend reads; it breaks
// only where more than a week passes without a value, and a dot marks each recorded period.
constexpr std::chrono::days kLongestJoinedGap{7};

void line(MarkupWriter& svg, const PlotSeries& series, const Frame& frame,
          const ValueScale& scale) {
  const double slot = frame.width / static_cast<double>(series.points.size());
  // Points sit in the middle of their slots, where a bar would be centred.
  auto xOf = [&](std::size_t i) { return frame.x + slot * (static_cast<double>(i) + 0.5); };
  auto yOf = [&](double v) { return frame.y + frame.height * (1 - scale.fraction(v)); };
  std::string run;
  auto endRun = [&] {
    // The run holds "x,y" pairs with a space between them, so no space means a single point. That
    // has nothing to join and is left to its dot.
    if (run.find(' ') != std::string::npos) {
      svg.empty("polyline", {{"class", "line"},
                             {"points", run},
                             {"fill", "none"},
                             {"stroke", kLineColour},
                             {"stroke-width", "1.5"},
                             {"stroke-linejoin", "round"}});
    }
    run.clear();
  };
  std::optional<std::chrono::sys_days> lastEnd;  // the day after the last recorded period
  for (std::size_t i = 0; i < series.points.size(); ++i) {
    const PlotPoint& point = series.points[i];
    if (!point.value) continue;
    // The gap runs from the day after the last recorded period to the start of this one. By day,
    // values on the 1st and 9th are 7 apart and joined, while the 1st and 10th are 8 apart and
    // split. By week, one missing week is bridged and two are not; by month, a single missing
    // month breaks the line.
    if (lastEnd && point.start - *lastEnd > kLongestJoinedGap) endRun();
    if (!run.empty()) run += ' ';
    run += svgNumber(xOf(i)) + "," + svgNumber(yOf(*point.value));
    lastEnd = periodEnd(point.start, series.period);
  }
  // The last run has no later gap to end it.
  endRun();
  // Dots follow the slot width within limits: a slot of 9 gives 3, a crowded one of 2 gives 2.25,
  // and anything over 10.5 gives 3.5.
  const double radius = std::clamp(slot / 3, 2.25, 3.5);
  // A second pass, so that the dots are painted over the whole line.
  for (std::size_t i = 0; i < series.points.size(); ++i) {
    const PlotPoint& point = series.points[i];
    if (!point.value) continue;
    const std::string date = periodLabel(point.start, series.period);
    svg.open("circle", {{"class", "point"},
                        {"data-date", date},
                        {"data-value", valueText(*point.value)},
                        {"cx", svgNumber(xOf(i))},
                        {"cy", svgNumber(yOf(*point.value))},
                        {"r", svgNumber(radius)},
                        {"fill", kLineColour}});
    svg.text("title", {}, date + ": " + valueText(*point.value));
    svg.close("circle");
  }
}

// Lines of text centred above the frame, broken to the picture's width at `font`'s glyph width;
// the y of the line after them.
double headLines(MarkupWriter& svg, const std::string& text, const char* kind, double font,
                 bool bold, double y, double width) {
  // At font 16 a width of 720 fits 704 / 9.6, or 73 characters. The floor of 8 keeps the count
  // positive before it is converted to an unsigned type.
  const auto fits = static_cast<std::size_t>(std::max(8.0, (width - 16) / (0.6 * font)));
  for (const std::string& line : wrappedLines(text, fits)) {
    svg.text("text",
             {{"class", kind},
              {"x", svgNumber(width / 2)},
              {"y", svgNumber(y)},
              {"text-anchor", "middle"},
              {"font-family", kFont},
              {"font-size", svgNumber(font)},
              {"font-weight", bold ? "bold" : "normal"},
              {"fill", "#111"}},
             line);
    y += font * 1.25;
  }
  return y;
}

// A dashed line across the frame at the target, named at its right end.
void targetLine(MarkupWriter& svg, const PlotSeries& series, const Frame& frame,
                const ValueScale& scale) {
  // Reads the target without a check, so it may be called only for a series that has one.
  const double total = series.target->total;
  const double y = frame.y + frame.height * (1 - scale.fraction(total));
  svg.empty("line", {{"class", "target"},
                     {"data-value", valueText(total)},
                     {"x1", svgNumber(frame.x)},
                     {"x2", svgNumber(frame.x + frame.width)},
                     {"y1", svgNumber(y)},
                     {"y2", svgNumber(y)},
                     {"stroke", kTargetColour},
                     {"stroke-width", "2"},
                     {"stroke-dasharray", "6 4"}});
  // Above the line, or below it where the line runs along the frame's top.
  const double labelY = y - 5 < frame.y + kTickFont ? y + kTickFont + 3 : y - 5;
  // Anchored at its end, so the text grows leftward and stops 4 units inside the frame. With the
  // frame's top at 44 and the line at 58, the label would sit at 53, too near the top, and goes to
  // 73 instead.
  svg.text("text",
           {{"class", "target-label"},
            {"x", svgNumber(frame.x + frame.width - 4)},
            {"y", svgNumber(labelY)},
            {"text-anchor", "end"},
            {"font-family", kFont},
            {"font-size", svgNumber(kTickFont)},
            {"fill", kTargetColour}},
           "target " + valueText(total));
}

}  // namespace

std::string plotSvg(const PlotSeries& series, bool standalone, SvgChartLayout size) {
  const bool asLine = drawnAsLine(series.measure);
  // The target's total goes into the scale, so that its line cannot fall outside the frame even
  // when every value is far below it.
  const ValueScale scale =
      seriesScale(series, 5, series.target ? std::optional(series.target->total) : std::nullopt);
  const bool any = std::any_of(series.points.begin(), series.points.end(),
                               [](const PlotPoint& point) { return point.value.has_value(); });
  const std::string title = chartTitle(series);

  MarkupWriter svg;
  // An XML declaration is allowed only at the very start of a document, so it is left out of a
  // chart placed inside a page.
  if (standalone) svg.raw("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
  const std::string width = svgNumber(size.width), height = svgNumber(size.height);
  // The viewBox has the same size as the picture, so one unit in all the coordinates is one pixel
  // at natural size. The title and desc below must carry the ids named here, and charts sharing a
  // page need different values of size.id, as ids are unique within a document.
  svg.open("svg", {{"xmlns", "http://www.w3.org/2000/svg"},
                   {"width", width},
                   {"height", height},
                   {"viewBox", "0 0 " + width + " " + height},
                   {"role", "img"},
                   {"aria-labelledby", size.id + "-title " + size.id + "-desc"},
                   {"class", "chart"}});
  svg.raw("\n");
  svg.text("title", {{"id", size.id + "-title"}}, title);
  svg.text("desc", {{"id", size.id + "-desc"}}, chartDescription(series));
  // Painted before the other shapes, or it would cover them.
  svg.empty("rect", {{"class", "background"},
                     {"x", "0"},
                     {"y", "0"},
                     {"width", width},
                     {"height", height},
                     {"fill", "#fff"}});
  double below = headLines(svg, title, "chart-title", 16, true, 24, size.width);
  if (series.target)
    below = headLines(svg, targetSentence(series), "target-count", 12, false, below, size.width);
  // A one-line title returns 44, and the frame starts at 44. A one-line target sentence moves the
  // next baseline to 59 and the frame down to 55.
  const double top = std::max(kTop, below - 4);
  // Room on the left for the longest value label and the axis's title beyond it.
  double longest = 0;
  for (const double tick : scale.ticks)
    longest = std::max(longest, labelWidth(valueText(tick)));
  // Tick labels end 8 units left of the frame, so 32 are left beyond the longest one for the
  // turned axis title at x 16.
  const double left = 40 + longest;
  const Frame frame{left, top, size.width - left - kRight, size.height - top - kBottom};
  // Drawn ahead of the data so that the grid lines lie behind bars and dots.
  valueAxis(svg, frame, scale);
  timeAxis(svg, series, frame, size.width);
  // Both helpers divide the frame's width by the number of points.
  if (!series.points.empty()) {
    if (asLine) {
      line(svg, series, frame, scale);
    } else {
      bars(svg, series, frame, scale);
    }
  }
  // Comes after the data so that the dashes stay visible across tall bars.
  if (series.target) targetLine(svg, series, frame, scale);
  // The axes are drawn all the same; the wording tells a range without days from one whose days
  // hold no value of this measure.
  if (!any) {
    svg.text("text",
             {{"class", "no-data"},
              {"x", svgNumber(frame.x + frame.width / 2)},
              {"y", svgNumber(frame.y + frame.height / 2)},
              {"text-anchor", "middle"},
              {"font-family", kFont},
              {"font-size", "14"},
              {"fill", "#666"}},
             series.points.empty() ? "no days to show" : "nothing recorded in this range");
  }
  // Without a fill, so that the outline can go over the data without hiding it.
  svg.empty("rect", {{"class", "frame"},
                     {"x", svgNumber(frame.x)},
                     {"y", svgNumber(frame.y)},
                     {"width", svgNumber(frame.width)},
                     {"height", svgNumber(frame.height)},
                     {"fill", "none"},
                     {"stroke", "#333"}});
  const double middleY = frame.y + frame.height / 2;
  // The rotation turns about the text's own anchor point, which keeps it centred on the frame's
  // height. Without that centre it would turn about the picture's corner and land elsewhere.
  svg.text("text",
           {{"class", "axis-title"},
            {"data-axis", "value"},
            {"x", "16"},
            {"y", svgNumber(middleY)},
            {"transform", "rotate(-90 16 " + svgNumber(middleY) + ")"},
            {"text-anchor", "middle"},
            {"font-family", kFont},
            {"font-size", "13"},
            {"fill", "#111"}},
           valueAxisTitle(series));
  // Centred on the frame rather than the picture, as the left margin is wider than the right. Its
  // baseline is 10 units above the bottom edge, below the date labels at 43.
  svg.text("text",
           {{"class", "axis-title"},
            {"data-axis", "time"},
            {"x", svgNumber(frame.x + frame.width / 2)},
            {"y", svgNumber(size.height - 10)},
            {"text-anchor", "middle"},
            {"font-family", kFont},
            {"font-size", "13"},
            {"fill", "#111"}},
           timeAxisTitle(series));
  svg.close("svg");
  return svg.take();
}

}  // namespace pk::pklog
