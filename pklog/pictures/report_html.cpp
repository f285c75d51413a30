// The report's sections, each from the year's days alone; the charts are the plot command's own
// SVG, placed inline so that the page needs no other file.
#include "pklog/pictures/report_html.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <optional>

#include "pklog/basics/decimal_text.hpp"
#include "pklog/days/log_days.hpp"
#include "pklog/days/period_totals.hpp"
#include "pklog/pictures/plot_svg.hpp"
#include "pklog/pictures/plot_text.hpp"
#include "pklog/pictures/svg_writer.hpp"

namespace pk::pklog {

namespace {

using std::chrono::sys_days;

// Indexed from 0, so a calendar month from 1 to 12 is reduced by one before the lookup.
constexpr std::array<const char*, 12> kMonthNames = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};

// The class names are shared with the code below: "none" and "l0" to "l4" are the calendar's
// shades, built there from a level number, and "wide" and "narrow" are the two drawings of each
// chart, swapped at 42.5rem. Rename them in both places. The print rules ask the browser to keep
// the background colours, without which the shading could vanish on paper.
constexpr const char* kStyle = R"(
:root{font-family:system-ui,-apple-system,"Segoe UI",sans-serif;color:#111;background:#fff}
body{margin:0 auto;max-width:60rem;padding:1rem;line-height:1.4}
h1{font-size:1.6rem;margin:0 0 .25rem}
h2{font-size:1.15rem;margin:1.5rem 0 .5rem;border-bottom:1px solid #ccc;break-after:avoid}
section{break-inside:avoid}
p.totals{margin:.25rem 0 1rem}
.months{display:grid;grid-template-columns:repeat(auto-fill,minmax(9rem,1fr));gap:.75rem}
table.cal{border-collapse:collapse;font-size:.75rem;width:100%;font-variant-numeric:tabular-nums}
table.cal caption{font-weight:bold;text-align:left;padding-bottom:.15rem}
table.cal th{font-weight:normal;color:#555}
table.cal td{text-align:center;padding:.12rem 0;border:1px solid #fff}
.none{color:#999}.l0{background:#e8eef5}.l1{background:#c6dbef}.l2{background:#9ecae1}
.l3{background:#4292c6;color:#fff}.l4{background:#08519c;color:#fff}
.legend span{display:inline-block;padding:0 .4rem;margin-right:.25rem;font-size:.75rem}
svg.chart{width:100%;height:auto;display:block}
.narrow{display:none}.narrow svg.chart{max-width:30rem;margin:0 auto}
@media (max-width:42.5rem){.wide{display:none}.narrow{display:block}}
table.cal,svg.chart,tr{break-inside:avoid}
table.sums{border-collapse:collapse;width:100%;font-size:.85rem;font-variant-numeric:tabular-nums}
table.sums th,table.sums td{padding:.2rem .3rem;border-bottom:1px solid #ddd;text-align:right}
table.sums th{font-weight:600;vertical-align:bottom}
@media (max-width:30rem){table.sums{font-size:.75rem}table.sums th,table.sums td{padding:.2rem .15rem}}
table.sums th:first-child,table.sums td:first-child{text-align:left}
table.sums tfoot td{font-weight:bold;border-bottom:none}
@page{margin:12mm}
@media print{body{max-width:none;padding:0;font-size:10pt}
*{print-color-adjust:exact;-webkit-print-color-adjust:exact}}
)";

// A literal and a new string, appended rather than added: GCC 12 takes "literal" + temporary in
// a Release build for overlapping copies and fails the build.
std::string after(std::string head, const std::string& tail) {
  head += tail;
  return head;
}

std::string oneDecimal(double value) {
  return fixedText(value, 1);
}

// Keeps the days that hold something, in the order given: a missing record and one equal to an
// empty DayRecord are both dropped. Each result carries its date, which comparisonSection relies
// on when it dereferences day.date without a test.
std::vector<LogDay> writtenDays(const std::vector<DatedRecord>& days) {
  std::vector<LogDay> written;
  for (const DatedRecord& day : days) {
    if (!day.record || *day.record == DayRecord{}) continue;
    const std::chrono::year_month_day date{day.date};
    written.push_back(LogDay{0, *day.record,
                             CalendarDate{static_cast<int>(date.year()),
                                          static_cast<int>(static_cast<unsigned>(date.month())),
                                          static_cast<int>(static_cast<unsigned>(date.day()))}});
  }
  return written;
}

// Feel has its own count of days because it may be absent on a written day, so dividing by `days`
// would pull the mean down. The two weights are set together: either both hold a value or neither
// does.
struct YearTotals {
  int days = 0;
  long miles = 0, time = 0;
  long feelSum = 0;
  int feelDays = 0;
  std::optional<int> firstWeight, lastWeight;
};

// Expects the days in date order, since the first and last weights are simply the first and last
// ones met.
YearTotals yearTotals(const std::vector<LogDay>& days) {
  YearTotals totals;
  for (const LogDay& day : days) {
    ++totals.days;
    totals.miles += day.record.miles;
    totals.time += day.record.time;
    // A feel of 0 counts as not given. Feels of 4, 0 and 5 give a sum of 9 over 2 days, a mean of
    // 4.5 rather than 3. Weight below follows the same rule.
    if (day.record.feel != 0) {
      totals.feelSum += day.record.feel;
      ++totals.feelDays;
    }
    if (day.record.weight != 0) {
      if (!totals.firstWeight) totals.firstWeight = day.record.weight;
      totals.lastWeight = day.record.weight;
    }
  }
  return totals;
}

std::string orDash(const std::optional<int>& value) {
  return value ? std::to_string(*value) : "-";
}

void summaryLine(MarkupWriter& page, const YearTotals& totals) {
  std::string line = std::to_string(totals.days) + (totals.days == 1 ? " day" : " days") +
                     " recorded · " + std::to_string(totals.miles) + " miles · " +
                     std::to_string(totals.time) + " minutes";
  // The test also guards the division, and the cast keeps the fraction that integer division would
  // lose.
  if (totals.feelDays > 0) {
    line += " · mean feel " + oneDecimal(static_cast<double>(totals.feelSum) / totals.feelDays);
  }
  // Testing the first weight is enough for both, as yearTotals never sets one without the other. A
  // single weighing shows the same number twice.
  if (totals.firstWeight) {
    line += " · weight " + std::to_string(*totals.firstWeight) + " to " +
            std::to_string(*totals.lastWeight) + " pounds";
  }
  page.text("p", {{"class", "totals"}}, line);
}

// A month's days in weeks from Monday, each day shaded by its share of the year's longest run.
void calendarSection(MarkupWriter& page, const ReportInput& input) {
  // Stays 0 when no day has miles. The shading below divides by it only for a day with miles above
  // 0, and such a day has already raised it.
  double longest = 0;
  for (const DatedRecord& day : input.days)
    if (day.record) longest = std::max(longest, static_cast<double>(day.record->miles));
  page.open("section", {{"id", "calendar"}});
  page.text("h2", {}, "Days, shaded by miles");
  page.open("p", {{"class", "legend"}});
  page.text("span", {{"class", "none"}}, "not recorded");
  page.text("span", {{"class", "l0"}}, "0 miles");
  const char* const shares[] = {"up to ¼", "to ½", "to ¾", "to the longest"};
  for (int level = 1; level <= 4; ++level) {
    std::string share = shares[level - 1];
    // Only the top level names its miles, which gives the reader the number that the quarters
    // refer to.
    if (level == 4) share += " (" + valueText(longest) + ")";
    page.text("span", {{"class", after("l", std::to_string(level))}}, share);
  }
  page.close("p");
  page.open("div", {{"class", "months"}});
  // Shared by all twelve months: each month's loop takes up where the last one stopped, so
  // input.days is walked once. The days must therefore be in date order; one that belongs to an
  // earlier month would stop the walk, and the months after it would stay empty.
  std::size_t next = 0;
  for (int month = 0; month < 12; ++month) {
    page.open("table", {{"class", "cal"}});
    page.text("caption", {}, kMonthNames[month]);
    page.raw(
        "<thead><tr><th>Mo</th><th>Tu</th><th>We</th><th>Th</th><th>Fr</th><th>Sa</th>"
        "<th>Su</th></tr></thead>\n<tbody><tr>");
    using namespace std::chrono;
    const sys_days first =
        year{input.year} / std::chrono::month{static_cast<unsigned>(month + 1)} / 1;
    // Subtracting weekdays wraps around the week, so the result is from 0 to 6 even for a Sunday.
    // January 1st 2026 is a Thursday, which gives 3 empty cells before it.
    const int lead = static_cast<int>((weekday{first} - Monday).count());
    for (int i = 0; i < lead; ++i)
      page.raw("<td></td>");
    int column = lead;
    // The size is tested first, so that December's loop does not read past the last day.
    while (next < input.days.size() && year_month_day{input.days[next].date}.month() ==
                                           std::chrono::month{static_cast<unsigned>(month + 1)}) {
      const DatedRecord& day = input.days[next++];
      // The row is broken before a day is written, not after the seventh, so a month that ends on
      // a Sunday leaves no empty row behind.
      if (column == 7) {
        page.raw("</tr>\n<tr>");
        column = 0;
      }
      const std::string date = isoDate(day.date);
      // The same test as in writtenDays, so the calendar and the day counts agree on what is
      // recorded: an empty record is shown as "not recorded", not as 0 miles.
      const bool written = day.record && *day.record != DayRecord{};
      std::string shade = "none", title = date + ": not recorded";
      if (written) {
        const int miles = day.record->miles;
        // Rounds up to quarters of the longest run. With a longest of 12, 3 miles give ceil(1.0) =
        // 1, 4 miles give ceil(1.33) = 2 and 12 miles give 4. Rounding up keeps even the shortest
        // run off level 0, which is left for days without miles.
        const int level =
            miles <= 0 ? 0 : std::clamp(static_cast<int>(std::ceil(4.0 * miles / longest)), 1, 4);
        shade = after("l", std::to_string(level));
        title = date + ": " + std::to_string(miles) + " miles";
      }
      page.text("td", {{"class", "d " + shade}, {"data-date", date}, {"title", title}},
                std::to_string(static_cast<unsigned>(year_month_day{day.date}.day())));
      ++column;
    }
    // Fills the last week up to seven cells. January 2026 ends on a Saturday with the column at 6,
    // so one cell is added.
    for (; column < 7; ++column)
      page.raw("<td></td>");
    page.raw("</tr></tbody>\n");
    page.close("table");
  }
  page.close("div");
  page.close("section");
}

// Each chart twice, one shown by the page's width: scaled to a phone's width, one drawing's
// labels would shrink below a readable size, so a narrow drawing with its own ticks takes over.
void chartSection(MarkupWriter& page, const std::string& id, const std::string& heading,
                  const PlotSeries& series, const std::string& note = "") {
  page.open("section", {{"id", id}});
  page.text("h2", {}, heading);
  if (!note.empty()) page.text("p", {{"class", "target"}}, note);
  page.open("div", {{"class", "wide"}});
  // Goes in through raw because it is markup already; text would escape it and show the tags as
  // words. Passing false leaves out the XML declaration, which has no place inside a page. Both
  // drawings of a chart are in the page at once, so each needs its own id prefix.
  page.raw(plotSvg(series, false, SvgChartLayout{700, 350, id + "-chart"}));
  page.close("div");
  page.open("div", {{"class", "narrow"}});
  page.raw(plotSvg(series, false, SvgChartLayout{320, 280, id + "-narrow"}));
  page.close("div");
  page.close("section");
}

// The weeks that reached the target, and for a year still running what the rest of it needs
// for the target's 52 weeks; for a year gone by, how far it came.
std::string targetNote(const ReportInput& input, const PlotSeries& weeks) {
  using namespace std::chrono;
  // Dereferenced without a test: call this only when the input has a target, as reportHtml does.
  const double target = *input.target;
  const double goal = target * 52;
  const sys_days last = year{input.year} / December / 31;
  const TargetCount count = countTarget(weeks);
  std::string note = "Target " + valueText(target) + " miles a week: " + std::to_string(count.met) +
                     " of " + std::to_string(count.weeks) +
                     (count.weeks == 1 ? " week" : " weeks") + " reached it";
  double done = 0;
  // Days after today are left out even if they hold a record, so the sum matches the words "so
  // far".
  for (const DatedRecord& day : input.days)
    if (day.date <= input.today && day.record) done += day.record->miles;
  // From here on this string hides std::chrono::year, which is why the type is written in full
  // further down.
  const std::string year = std::to_string(input.year);
  const std::string whole =
      valueText(goal) + " miles in " + year + " (" + valueText(target) + " × 52)";
  // A year counts as over on December 31st itself. One that has not begun gets only the count of
  // weeks, and what follows handles a year still running.
  if (input.today >= last) return note + ". " + valueText(done) + " of " + whole + ".";
  if (input.today < sys_days{std::chrono::year{input.year} / January / 1}) return note + ".";
  note += " so far. For " + whole + ": " + valueText(done) + " so far";
  if (done >= goal) return note + ", reached.";
  // Today is not counted. It is at least 1 here, because the last day of the year has already
  // returned above.
  const auto daysLeft = (last - input.today).count();
  note += ", " + valueText(goal - done) + " to go";
  // For less than a week, a weekly rate would exceed the miles that remain: 10 miles in 3 days
  // would read as 23.3 miles a week. The plain distance and days are given instead.
  if (daysLeft < 7) {
    return note + " in the " + std::to_string(daysLeft) + (daysLeft == 1 ? " day" : " days") +
           " left.";
  }
  // With a target of 25 the goal is 1300. At 600 miles done and 70 days left, that is 700 to go
  // over 10.0 weeks, or 70.0 miles a week.
  const double weeksLeft = static_cast<double>(daysLeft) / 7;
  return note + ": " + oneDecimal((goal - done) / weeksLeft) + " miles a week over the " +
         oneDecimal(weeksLeft) + " weeks left.";
}

// Takes the year's totals ready-made for the footer instead of combining the rows. A mean of the
// monthly means would give a month with two entries as much weight as one with thirty.
void monthlySection(MarkupWriter& page, const std::vector<LogDay>& days, const YearTotals& year) {
  page.open("section", {{"id", "months"}});
  page.text("h2", {}, "Monthly totals");
  page.open("table", {{"class", "sums"}});
  page.raw(
      "<thead><tr><th>Month</th><th>Days</th><th>Miles</th><th>Minutes</th><th>Mean feel</th>"
      "<th>First weight</th><th>Last weight</th></tr></thead>\n<tbody>\n");
  for (const PeriodTotals& p : periodTotals(days, SummaryPeriod::kMonth)) {
    // Reads the month from a period written like "2026-03": the two characters from position 5
    // give 3, and index 2 is March. A change to that format breaks this line, and stoi throws if
    // it finds no digits there.
    const int month = std::stoi(p.period.substr(5, 2));
    page.open("tr", {{"data-month", p.period}});
    page.text("td", {}, kMonthNames[static_cast<std::size_t>(month - 1)]);
    page.text("td", {}, std::to_string(p.days));
    page.text("td", {}, std::to_string(p.miles));
    page.text("td", {}, std::to_string(p.time));
    page.text("td", {}, p.meanFeel ? oneDecimal(*p.meanFeel) : "-");
    page.text("td", {}, orDash(p.firstWeight));
    page.text("td", {}, orDash(p.lastWeight));
    page.close("tr");
  }
  page.raw("</tbody>\n<tfoot>");
  page.open("tr", {{"data-month", "year"}});
  page.text("td", {}, "Year");
  page.text("td", {}, std::to_string(year.days));
  page.text("td", {}, std::to_string(year.miles));
  page.text("td", {}, std::to_string(year.time));
  page.text(
      "td", {},
      year.feelDays > 0 ? oneDecimal(static_cast<double>(year.feelSum) / year.feelDays) : "-");
  page.text("td", {}, orDash(year.firstWeight));
  page.text("td", {}, orDash(year.lastWeight));
  page.close("tr");
  page.raw("</tfoot>\n");
  page.close("table");
  page.close("section");
}

// Miles and days month by month for both years, and the difference in miles.
void comparisonSection(MarkupWriter& page, int thisYear, const std::vector<LogDay>& now,
                       const std::vector<LogDay>& before) {
  // The braces set every month to zero, so a month without days in one or both years still gets a
  // row, filled with zeros.
  std::array<long, 12> milesNow{}, milesBefore{};
  std::array<int, 12> daysNow{}, daysBefore{};
  for (const LogDay& day : now) {
    milesNow[static_cast<std::size_t>(day.date->month - 1)] += day.record.miles;
    ++daysNow[static_cast<std::size_t>(day.date->month - 1)];
  }
  for (const LogDay& day : before) {
    milesBefore[static_cast<std::size_t>(day.date->month - 1)] += day.record.miles;
    ++daysBefore[static_cast<std::size_t>(day.date->month - 1)];
  }
  const std::string last = std::to_string(thisYear - 1), current = std::to_string(thisYear);
  page.open("section", {{"id", "compare"}});
  page.text("h2", {}, current + " beside " + last);
  page.open("table", {{"class", "sums"}});
  // Written raw, as the only inserted text is two year numbers, which hold nothing to escape.
  page.raw("<thead><tr><th>Month</th><th>Days " + last + "</th><th>Days " + current +
           "</th><th>Miles " + last + "</th><th>Miles " + current +
           "</th><th>Change</th></tr></thead>\n<tbody>\n");
  // The footer's sums grow in the same loop that writes the rows, so the two cannot disagree.
  long totalNow = 0, totalBefore = 0;
  int allNow = 0, allBefore = 0;
  for (std::size_t m = 0; m < 12; ++m) {
    totalNow += milesNow[m];
    totalBefore += milesBefore[m];
    allNow += daysNow[m];
    allBefore += daysBefore[m];
    const long change = milesNow[m] - milesBefore[m];
    page.open("tr");
    page.text("td", {}, kMonthNames[m]);
    page.text("td", {}, std::to_string(daysBefore[m]));
    page.text("td", {}, std::to_string(daysNow[m]));
    page.text("td", {}, std::to_string(milesBefore[m]));
    page.text("td", {}, std::to_string(milesNow[m]));
    // A negative number brings its own minus, so only the plus is added: 120 miles after 100 give
    // "+20", 80 give "-20", and an unchanged month gives "0".
    page.text("td", {}, after(change > 0 ? "+" : "", std::to_string(change)));
    page.close("tr");
  }
  page.raw("</tbody>\n<tfoot><tr><td>Year</td><td>" + std::to_string(allBefore) + "</td><td>" +
           std::to_string(allNow) + "</td><td>" + std::to_string(totalBefore) + "</td><td>" +
           std::to_string(totalNow) + "</td><td>" + (totalNow - totalBefore > 0 ? "+" : "") +
           std::to_string(totalNow - totalBefore) + "</td></tr></tfoot>\n");
  page.close("table");
  page.close("section");
}

}  // namespace

// Builds the page from top to bottom in one writer. The totals and tables use the filtered days,
// while the calendar and charts get the full input, since they also have to show the days with
// nothing recorded.
std::string reportHtml(const ReportInput& input) {
  const std::string year = std::to_string(input.year);
  const std::vector<LogDay> days = writtenDays(input.days);
  const std::vector<LogDay> before = writtenDays(input.lastYear);
  const YearTotals totals = yearTotals(days);

  MarkupWriter page;
  page.raw("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n");
  // The policy refuses every load, scripts included, and makes an exception for inline styles,
  // which the style element below and any style attributes need. Adding an outside font, image or
  // script to the page means changing it here too.
  page.raw(
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
      "style-src 'unsafe-inline'\">\n");
  page.text("title", {}, "Training " + year);
  page.raw("<style>");
  // Must stay raw: browsers do not decode entities inside a style element, so escaped quotes would
  // break the font names.
  page.raw(kStyle);
  page.raw("</style>\n</head>\n<body>\n");
  page.text("h1", {}, "Training " + year);
  summaryLine(page, totals);
  calendarSection(page, input);
  PlotSeries weeks = plotSeries(input.days, PlotMeasure::kMiles, PlotPeriod::kWeek);
  std::string note;
  if (input.target) {
    // Set the target before the next two uses: targetNote hands this series to countTarget, and
    // chartSection draws from it.
    weeks.target = WeeklyTarget{*input.target, input.today};
    note = targetNote(input, weeks);
  }
  chartSection(page, "weekly-miles", "Miles by week", weeks, note);
  chartSection(page, "weight", "Weight",
               plotSeries(input.days, PlotMeasure::kWeight, PlotPeriod::kDay));
  chartSection(page, "feel", "Feel by week",
               plotSeries(input.days, PlotMeasure::kFeel, PlotPeriod::kWeek));
  monthlySection(page, days, totals);
  // The comparison needs written days in both years; with one side empty, each change would only
  // repeat the other side's miles.
  if (!days.empty() && !before.empty()) comparisonSection(page, input.year, days, before);
  page.raw("</body>\n</html>\n");
  return page.take();
}

}  // namespace pk::pklog
