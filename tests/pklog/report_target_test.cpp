// The report's weekly target: the weeks that reached it and, for the year still running, what
// the rest of the year needs for the target's 52 weeks; for a year gone by, how far it came.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "pklog/pictures/report_html.hpp"

namespace pk::test {
namespace {

using namespace std::chrono;

TEST(ReportTarget, WeeksReachedAndWhatTheYearNeeds) {
  // 3 miles every day from Thursday January 1st to June 30th: 21 a whole week, 12 in the first
  // (cut) week, 6 in the week of June 29th; 543 in all.
  std::vector<pklog::DatedRecord> days;
  for (sys_days d = 2026y / January / 1; d <= sys_days{2026y / December / 31};
       d += std::chrono::days{1})
    days.push_back({d, d <= sys_days{2026y / June / 30} ? std::optional(DayRecord{3, 0, 25, 6})
                                                        : std::nullopt});
  const struct {
    double target;
    sys_days today;
    const char* note;
  } cases[] = {
      {20, 2026y / July / 1,
       "Target 20 miles a week: 25 of 27 weeks reached it so far. For 1040 miles in 2026 (20 × "
       "52): "
       "543 so far, 497 to go: 19.0 miles a week over the 26.1 weeks left."},
      {10, 2026y / July / 1,
       "Target 10 miles a week: 26 of 27 weeks reached it so far. For 520 miles in 2026 (10 × 52): "
       "543 so far, reached."},
      {20, 2026y / December / 28,
       "Target 20 miles a week: 25 of 53 weeks reached it so far. For 1040 miles in 2026 (20 × "
       "52): "
       "543 so far, 497 to go in the 3 days left."},
      {20, 2027y / January / 10,
       "Target 20 miles a week: 25 of 53 weeks reached it. 543 of 1040 miles in 2026 (20 × 52)."},
      {20, 2025y / December / 1, "Target 20 miles a week: 0 of 0 weeks reached it."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.note);
    const std::string page = pklog::reportHtml({2026, days, {}, c.target, c.today});
    EXPECT_NE(page.find(std::string("<p class=\"target\">") + c.note + "</p>"), std::string::npos)
        << page.substr(page.find("weekly-miles"), 600);
    // The line in both drawings of the weekly chart.
    std::size_t lines = 0;
    for (std::size_t at = page.find("class=\"target\" data-value=\"" +
                                    std::to_string(static_cast<int>(c.target)) + "\"");
         at != std::string::npos; at = page.find("class=\"target\" data-value", at + 1))
      ++lines;
    EXPECT_EQ(lines, 2u);
  }
  EXPECT_EQ(
      pklog::reportHtml({2026, days, {}, {}, sys_days{2026y / July / 1}}).find("class=\"target"),
      std::string::npos);
}

}  // namespace
}  // namespace pk::test
