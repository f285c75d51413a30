// The scenario script: one run from start-up to quit that passes through all seven scenarios.
#include "bench/scenarios.hpp"

namespace pk {

const char* const kScenarioNames[kScenarioCount] = {
    "1. start-up to the first full menu",      "2. one typed character echoed",
    "3. unknown answer, new prompt",           "4. unknown answer at the bottom (scrolls 2 rows)",
    "5. the whole data-entry dialogue",        "6. a full chart",
    "7. back from the chart to the full menu",
};

std::vector<ScriptPart> scenarioScript() {
  return {
      {"x", 2},
      {"\r", 3},
      // Two more unknown answers bring the prompt to row 24; the third scrolls.
      {"x\rx", 0},
      {"\r", kScrollScenario},
      {"e", 0},
      // Today's date, then miles, time, feel and weight.
      {"\r\r12\r95\r7\r160\r", 5},
      {"m\r", 0},
      {"\r", 6},
      {" ", 7},
      {"q\r", 0},
  };
}

LocalDate scenarioDate() {
  return LocalDate{1987, 3, 15};
}

std::vector<test::LogFields> barsLog(int days) {
  std::vector<test::LogFields> records(static_cast<std::size_t>(days));
  for (int day = 1; day <= days; ++day) {
    records[static_cast<std::size_t>(day - 1)] = {14 + (day * 37) % 50, 160, 90, 7};
  }
  return records;
}

}  // namespace pk
