// pklog report in a real browser: headless Chromium loads the page from its file and must log
// nothing to its console (the page's own policy turns any fetch into a logged refusal); its
// screenshot has the window's size; its DOM holds the days and totals of a known log; in an
// iframe as narrow as a phone and as an A4 page's text it has nothing to scroll sideways; it
// prints. CI requires the browser; a plain make test without it skips, naming the package.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "pklog/pictures/report_html.hpp"
#include "tests/pklog/pklog_run.hpp"
#include "tests/support/temp_dir.hpp"

namespace pk::test {
namespace {

// The browser named by PACEKEEPER_CHROMIUM, or chromium on PATH.
std::string chromiumPath() {
  if (const char* named = std::getenv("PACEKEEPER_CHROMIUM"); named && *named) return named;
  for (const char* name : {"chromium", "chromium-browser"}) {
    const std::string found = findInPath(name);
    if (found.find('/') != std::string::npos) return found;
  }
  return "";
}

class Browser {
 public:
  explicit Browser(std::string path) : path_(std::move(path)) {}

  // Runs headless on a fresh profile; the console's lines are kept apart from the rest of its
  // logging.
  RunResult run(const std::vector<std::string>& flags, const std::string& url) {
    TempDir profile;
    std::vector<std::string> args = {"--headless",
                                     "--disable-gpu",
                                     "--disable-quic",
                                     "--no-first-run",
                                     "--disable-background-networking",
                                     "--disable-component-update",
                                     "--disable-sync",
                                     "--user-data-dir=" + profile.path(),
                                     "--enable-logging=stderr",
                                     "--v=0"};
    // Its sandbox refuses to start as root; a user keeps it.
    if (::geteuid() == 0) args.push_back("--no-sandbox");
    args.insert(args.end(), flags.begin(), flags.end());
    args.push_back(url);
    RunResult result = runProgram(path_, args);
    std::istringstream lines(result.err);
    std::string line;
    console_.clear();
    while (std::getline(lines, line))
      if (line.find(":CONSOLE") != std::string::npos) console_ += line + "\n";
    return result;
  }
  const std::string& console() const { return console_; }

 private:
  std::string path_;
  std::string console_;
};

#define REQUIRE_BROWSER(path)                                                                 \
  const std::string path = chromiumPath();                                                    \
  if (path.empty()) {                                                                         \
    if (std::getenv("PACEKEEPER_REQUIRE_BROWSER")) FAIL() << "chromium is not installed";     \
    GTEST_SKIP() << "chromium is not installed (Debian package chromium): report not loaded"; \
  }

// The DOM as the browser writes it, the line ends between elements left out.
std::string withoutLineEnds(std::string text) {
  std::erase(text, '\n');
  return text;
}

unsigned pngWord(const std::string& png, std::size_t at) {
  return (static_cast<unsigned char>(png[at]) << 24) |
         (static_cast<unsigned char>(png[at + 1]) << 16) |
         (static_cast<unsigned char>(png[at + 2]) << 8) | static_cast<unsigned char>(png[at + 3]);
}

// 2026-03-01 to 03-05 and 2026-04-01: March 4 days, 17 miles, 155 minutes, feel 6.5, weight
// 160 to 158; April 1 day.
const std::vector<std::pair<int, Fields>> kDays = {{60, {3, 30, 7, 160}},
                                                   {61, {8, 70, 8, 159}},
                                                   {63, {5, 45, 6, 158}},
                                                   {64, {1, 10, 5, 158}},
                                                   {91, {12, 95, 9, 157}}};

// A page that loads the report in an iframe of the given width and writes what it measures into
// its own DOM: the browser's file access lets it read the report's.
std::string probePage(int width) {
  return "<!DOCTYPE html><html><body><iframe id=\"f\" src=\"report.html\" style=\"width:" +
         std::to_string(width) +
         "px;height:700px;border:0\"></iframe><pre id=\"out\">waiting</pre><script>"
         "document.getElementById('f').addEventListener('load', () => {"
         "const d = document.getElementById('f').contentDocument.documentElement;"
         "document.getElementById('out').textContent ="
         "'measured ' + (d.scrollWidth > d.clientWidth ? 'overflow ' : 'fits ') + d.scrollWidth;"
         "});</script></body></html>";
}

TEST(ReportBrowser, LoadsCleanHoldsTheLogAndNarrows) {
  REQUIRE_BROWSER(chromium);
  Browser browser(chromium);
  TempDir dir;
  dir.writeFile("training.log", withStampedDays({}, kDays, 2026));
  // Last year's March in its archive: 2 days, 9 miles.
  dir.writeFile("training-2025.log",
                withStampedDays({}, {{60, {4, 30, 6, 162}}, {70, {5, 40, 7, 161}}}, 2025));
  const RunResult made = runPklog(dir.path(), {"--year", "2026", "report", "-o", "report.html"});
  ASSERT_EQ(made.status, 0) << made.err;
  const std::string url = "file://" + dir.file("report.html");

  const RunResult dom = browser.run({"--dump-dom"}, url);
  EXPECT_EQ(dom.status, 0);
  EXPECT_EQ(browser.console(), "");
  const std::string page = withoutLineEnds(dom.out);
  for (const char* held : {
           "<title>Training 2026</title>",
           "title=\"2026-03-01: 3 miles\"",
           "title=\"2026-03-02: 8 miles\"",
           "title=\"2026-03-03: not recorded\"",
           "title=\"2026-04-01: 12 miles\"",
           "title=\"2026-12-31: not recorded\"",
           "5 days recorded · 29 miles · 250 minutes",
           "<tr data-month=\"2026-03\"><td>March</td><td>4</td><td>17</td><td>155</td>"
           "<td>6.5</td><td>160</td><td>158</td></tr>",
           "<tr data-month=\"2026-04\"><td>April</td><td>1</td><td>12</td><td>95</td>"
           "<td>9.0</td><td>157</td><td>157</td></tr>",
           "<tr data-month=\"year\"><td>Year</td><td>5</td><td>29</td><td>250</td>",
           "2026 beside 2025",
           "<tr><td>March</td><td>2</td><td>4</td><td>9</td><td>17</td><td>+8</td></tr>",
           "<td>Year</td><td>2</td><td>5</td><td>9</td><td>29</td><td>+20</td>",
       }) {
    EXPECT_NE(page.find(held), std::string::npos) << held;
  }
  std::size_t cells = 0;
  for (std::size_t at = page.find("class=\"d "); at != std::string::npos;
       at = page.find("class=\"d ", at + 1))
    ++cells;
  EXPECT_EQ(cells, 365u);
  EXPECT_EQ(page.find("<script"), std::string::npos);

  const RunResult shot =
      browser.run({"--window-size=1000,1400", "--screenshot=" + dir.file("report.png")}, url);
  EXPECT_EQ(shot.status, 0);
  EXPECT_EQ(browser.console(), "");
  const std::optional<std::string> png = dir.readFile("report.png");
  ASSERT_TRUE(png && png->size() > 24 && png->substr(1, 3) == "PNG");
  EXPECT_EQ(pngWord(*png, 16), 1000u);
  EXPECT_EQ(pngWord(*png, 20), 1400u);

  // A phone's width, and the text width of an A4 page with the page's 12 mm margins.
  for (const int width : {360, 703}) {
    SCOPED_TRACE(width);
    dir.writeFile("probe.html", probePage(width));
    const RunResult probe =
        browser.run({"--allow-file-access-from-files", "--virtual-time-budget=5000", "--dump-dom"},
                    "file://" + dir.file("probe.html"));
    EXPECT_NE(probe.out.find("measured fits"), std::string::npos) << probe.out.substr(0, 2000);
  }

  const RunResult printed =
      browser.run({"--no-pdf-header-footer", "--print-to-pdf=" + dir.file("report.pdf")}, url);
  EXPECT_EQ(printed.status, 0);
  const std::optional<std::string> pdf = dir.readFile("report.pdf");
  ASSERT_TRUE(pdf.has_value());
  EXPECT_EQ(pdf->rfind("%PDF", 0), 0u);
}

TEST(ReportBrowser, ThisYearBesideLastYear) {
  REQUIRE_BROWSER(chromium);
  using namespace std::chrono;
  auto year = [](int y, int miles) {
    std::vector<pklog::DatedRecord> days;
    for (sys_days d = std::chrono::year{y} / January / 1; d <= std::chrono::year{y} / December / 31;
         d += std::chrono::days{1})
      days.push_back({d, std::nullopt});
    days[0].record = DayRecord{static_cast<std::int16_t>(miles), 0, 30, 0};
    days[40].record = DayRecord{static_cast<std::int16_t>(miles), 0, 30, 0};  // February 10th
    return days;
  };
  TempDir dir;
  dir.writeFile("report.html", pklog::reportHtml({2026, year(2026, 7), year(2025, 4)}));
  Browser browser(chromium);
  const RunResult dom = browser.run({"--dump-dom"}, "file://" + dir.file("report.html"));
  EXPECT_EQ(browser.console(), "");
  const std::string page = withoutLineEnds(dom.out);
  EXPECT_NE(page.find("2026 beside 2025"), std::string::npos);
  EXPECT_NE(page.find("<tr><td>January</td><td>1</td><td>1</td><td>4</td><td>7</td><td>+3</td>"),
            std::string::npos);
  EXPECT_NE(page.find("<td>Year</td><td>2</td><td>2</td><td>8</td><td>14</td><td>+6</td>"),
            std::string::npos);
  // Without last year's days there is nothing to set beside.
  EXPECT_EQ(pklog::reportHtml({2026, year(2026, 7), {}}).find("beside"), std::string::npos);
}

}  // namespace
}  // namespace pk::test
