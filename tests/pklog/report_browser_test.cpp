// pklog report in a real browser: headless Chromium loads the page from its file and must log
// nothing to its console (the page's own policy turns any fetch into a logged refusal); its
// screenshot has the window's size; its DOM holds the days and totals of a known log; measured in
// a frame as wide as a phone, a tablet and a desktop, nothing passes the right edge and no text is
// drawn under 11 pixels; printed on A4 and Letter and read back by poppler-utils, nothing passes a
// margin and no chart or table row is split. CI requires the browser; a plain make test without
// it skips, naming the package.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "pklog/pictures/report_html.hpp"
#include "tests/pklog/pklog_run.hpp"
#include "tests/pklog/svg_elements.hpp"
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

// A page that loads the report in an iframe of the given width (headless Chromium keeps its
// window 500 pixels wide at least, so a phone's width is measured inside a frame) and writes into
// its own DOM what it measured there: the frame's width, every element box and every drawn text
// that passes the right or left edge, and every text drawn under 11 pixels high (an SVG's text at
// its font size times the SVG's scale on the screen, which the computed size leaves out).
std::string probePage(int width) {
  return "<!DOCTYPE html><html><body style=\"margin:0\"><iframe id=\"f\" src=\"report.html\" "
         "style=\"width:" +
         std::to_string(width) +
         "px;height:20000px;border:0\"></iframe><pre id=\"out\">waiting</pre><script>"
         "const f = document.getElementById('f');"
         "f.addEventListener('load', () => {"
         "const w = f.contentWindow, d = f.contentDocument;"
         "const edge = d.documentElement.clientWidth, faults = [];"
         "const name = (e) => e.tagName + (e.id ? '#' + e.id : '') +"
         "  (e.getAttribute('class') ? '.' + e.getAttribute('class') : '');"
         "for (const e of d.body.querySelectorAll('*')) {"
         "  const r = e.getBoundingClientRect();"
         "  if (r.width === 0 && r.height === 0) continue;"
         "  if (r.right > edge + 0.5 || r.left < -0.5) faults.push('box ' + name(e));"
         "}"
         "const walk = d.createTreeWalker(d.body, NodeFilter.SHOW_TEXT);"
         "let texts = 0, svgTexts = 0;"
         "for (let n; (n = walk.nextNode());) {"
         "  if (!n.data.trim() || n.parentElement.closest('title, desc')) continue;"
         "  const range = d.createRange();"
         "  range.selectNodeContents(n);"
         "  const rects = range.getClientRects();"
         "  if (rects.length === 0) continue;"
         "  let size = parseFloat(w.getComputedStyle(n.parentElement).fontSize);"
         "  if (n.parentElement.namespaceURI === 'http://www.w3.org/2000/svg') {"
         "    const m = n.parentElement.getScreenCTM();"
         "    size *= Math.hypot(m.a, m.b);"
         "    ++svgTexts;"
         "  }"
         "  ++texts;"
         "  if (size < 11) faults.push(size.toFixed(1) + 'px: ' + n.data.slice(0, 40));"
         "  for (const r of rects)"
         "    if (r.right > edge + 0.5 || r.left < -0.5) faults.push('past: ' + n.data.slice(0, "
         "40));"
         "}"
         "document.getElementById('out').textContent = 'measured width ' + w.innerWidth +"
         "  ' scroll ' + d.documentElement.scrollWidth + ' texts ' + texts + ' in svg ' + svgTexts "
         "+"
         "  ' faults ' + faults.length + '\\n' + faults.slice(0, 20).join('\\n');"
         "});</script></body></html>";
}

// What pdftotext found on each page of a PDF: the page's size and its words' boxes (points), and
// each page's text laid out as lines.
struct PdfWord {
  int page;
  double left, top, right, bottom;
  std::string text;
};
struct PdfPages {
  double width = 0, height = 0;
  std::vector<PdfWord> words;
  std::vector<std::string> layouts;  // a page's text, as pdftotext -layout lays it out
};

std::optional<PdfPages> readPdf(const std::string& pdftotext, const std::string& pdf,
                                std::string& why) {
  const RunResult boxes = runProgram(pdftotext, {"-bbox-layout", pdf, "-"});
  if (boxes.status != 0) {
    why = boxes.err;
    return std::nullopt;
  }
  const auto elements = parseSvg(boxes.out, why);
  if (!elements) return std::nullopt;
  PdfPages pages;
  int page = 0;
  for (const SvgElement& e : *elements) {
    if (e.name == "page") {
      ++page;
      pages.width = e.number("width");
      pages.height = e.number("height");
    }
    if (e.name == "word") {
      pages.words.push_back(PdfWord{page, e.number("xMin"), e.number("yMin"), e.number("xMax"),
                                    e.number("yMax"), e.text});
    }
  }
  for (int p = 1; p <= page; ++p) {
    const std::string number = std::to_string(p);
    pages.layouts.push_back(
        runProgram(pdftotext, {"-layout", "-f", number, "-l", number, pdf, "-"}).out);
  }
  return pages;
}

// The page on which a sequence of words first appears, and the index just after it.
std::optional<std::pair<int, std::size_t>> findWords(const PdfPages& pages,
                                                     const std::vector<std::string>& wanted,
                                                     std::size_t from = 0) {
  for (std::size_t i = from; i + wanted.size() <= pages.words.size(); ++i) {
    bool all = true;
    for (std::size_t k = 0; k < wanted.size() && all; ++k)
      all = pages.words[i + k].text == wanted[k];
    if (all) return std::pair(pages.words[i].page, i + wanted.size());
  }
  return std::nullopt;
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

  // A phone, a tablet and a desktop: nothing past the right edge, no text under 11 pixels, and
  // some of it drawn by the charts (whose drawing at that width is the one measured).
  for (const int width : {360, 768, 1000}) {
    SCOPED_TRACE(width);
    dir.writeFile("probe.html", probePage(width));
    const RunResult probe =
        browser.run({"--allow-file-access-from-files", "--virtual-time-budget=5000", "--dump-dom"},
                    "file://" + dir.file("probe.html"));
    const std::string wanted =
        "measured width " + std::to_string(width) + " scroll " + std::to_string(width) + " texts ";
    EXPECT_NE(probe.out.find(wanted), std::string::npos) << probe.out.substr(0, 3000);
    EXPECT_NE(probe.out.find(" faults 0\n"), std::string::npos) << probe.out.substr(0, 3000);
    EXPECT_EQ(probe.out.find(" in svg 0 "), std::string::npos) << probe.out.substr(0, 3000);
  }
}

// Printed on A4 and on Letter, the paper size set by an @page rule put into a copy of the page:
// every word inside the page's 12 mm margins, each chart whole on one page with its heading, and
// each table row whole on one line of one page.
TEST(ReportBrowser, PrintsOnA4AndLetterWithNothingSplitOrCut) {
  REQUIRE_BROWSER(chromium);
  const std::string pdftotext = findInPath("pdftotext"), pdfinfo = findInPath("pdfinfo");
  if (pdftotext.find('/') == std::string::npos || pdfinfo.find('/') == std::string::npos) {
    if (std::getenv("PACEKEEPER_REQUIRE_BROWSER")) FAIL() << "poppler-utils is not installed";
    GTEST_SKIP() << "poppler-utils is not installed: the printed report not read";
  }
  Browser browser(chromium);
  TempDir dir;
  std::vector<std::pair<int, Fields>> days;
  for (int day = 1; day <= 300; ++day)
    if (day % 3 != 0)
      days.push_back({day, {3 + day % 9, 30 + day % 40, 5 + day % 4, 170 - day / 30}});
  dir.writeFile("training.log", withStampedDays({}, days, 2026));
  dir.writeFile("training-2025.log", withStampedDays({}, {{60, {4, 30, 6, 162}}}, 2025));
  const RunResult made =
      runPklog(dir.path(), {"--year", "2026", "report", "--target", "30", "-o", "report.html"});
  ASSERT_EQ(made.status, 0) << made.err;
  const std::string page = *dir.readFile("report.html");
  const double margin = 12 / 25.4 * 72;  // the page's own @page margin, in points
  for (const auto& [size, name, width, height] :
       {std::tuple("A4", "(A4)", 595.28, 841.89), std::tuple("letter", "(letter)", 612.0, 792.0)}) {
    SCOPED_TRACE(size);
    std::string sized = page;
    sized.insert(sized.find("</head>"), std::string("<style>@page{size:") + size + "}</style>");
    dir.writeFile("sized.html", sized);
    const RunResult printed =
        browser.run({"--no-pdf-header-footer", "--print-to-pdf=" + dir.file("report.pdf")},
                    "file://" + dir.file("sized.html"));
    ASSERT_EQ(printed.status, 0) << printed.err;
    const RunResult info = runProgram(pdfinfo, {dir.file("report.pdf")});
    ASSERT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find(name), std::string::npos) << info.out;
    std::string why;
    const std::optional<PdfPages> pdf = readPdf(pdftotext, dir.file("report.pdf"), why);
    ASSERT_TRUE(pdf) << why;
    EXPECT_NEAR(pdf->width, width, 1);
    EXPECT_NEAR(pdf->height, height, 1);
    // pdfinfo's count of pages, and enough of them for the calendar, three charts and two tables.
    const std::size_t count = pdf->layouts.size();
    EXPECT_NE(info.out.find("Pages:          " + std::string(count < 10 ? " " : "") +
                            std::to_string(count) + "\n"),
              std::string::npos)
        << info.out;
    EXPECT_GE(count, 3u);
    EXPECT_LE(count, 6u);
    for (const PdfWord& word : pdf->words) {
      EXPECT_TRUE(word.left >= margin - 1 && word.right <= pdf->width - margin + 1 &&
                  word.top >= margin - 1 && word.bottom <= pdf->height - margin + 1)
          << "\"" << word.text << "\" on page " << word.page << " at " << word.left << ","
          << word.top << " to " << word.right << "," << word.bottom;
    }
    // Each chart on one page: its section's heading, its title, its target's count and the
    // title of its time axis, its lowest line.
    const std::vector<std::vector<std::string>> charts[] = {
        {{"Miles", "by", "week"},
         {"Miles", "by", "week,"},
         {"reached", "the", "target", "of", "30", "miles"},
         {"(from", "Monday)"}},
        {{"Weight"}, {"Weight", "by", "day,"}, {"day"}},
        {{"Feel", "by", "week"}, {"Feel", "by", "week,"}, {"(from", "Monday)"}},
    };
    for (const auto& parts : charts) {
      SCOPED_TRACE(parts[1][0]);
      std::size_t at = 0;
      std::optional<int> onPage;
      for (const std::vector<std::string>& words : parts) {
        const auto found = findWords(*pdf, words, at);
        ASSERT_TRUE(found) << words[0];
        if (!onPage) onPage = found->first;
        EXPECT_EQ(found->first, *onPage) << words[0] << " on another page";
        at = found->second;
      }
    }
    // Each row of the monthly totals and of the year beside the last, whole on one line.
    const std::string months =
        "(January|February|March|April|May|June|July|August|September|October|November|December|"
        "Year)";
    const std::regex monthly(" *" + months + "( +[-+0-9.]+){6} *");
    const std::regex beside(" *" + months + "( +[-+0-9.]+){5} *");
    std::size_t monthlyRows = 0, besideRows = 0;
    for (const std::string& layout : pdf->layouts) {
      std::istringstream lines(layout);
      for (std::string line; std::getline(lines, line);) {
        monthlyRows += std::regex_match(line, monthly) ? 1 : 0;
        besideRows += std::regex_match(line, beside) ? 1 : 0;
      }
    }
    std::string text;
    for (const std::string& layout : pdf->layouts)
      text += layout + "\f";
    // January to October hold days, and the year's row; beside last year, every month.
    EXPECT_EQ(monthlyRows, 11u) << text;
    EXPECT_EQ(besideRows, 13u) << text;
  }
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
  dir.writeFile("report.html", pklog::reportHtml({2026, year(2026, 7), year(2025, 4), {}, {}}));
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
  EXPECT_EQ(pklog::reportHtml({2026, year(2026, 7), {}, {}, {}}).find("beside"), std::string::npos);
}

}  // namespace
}  // namespace pk::test
