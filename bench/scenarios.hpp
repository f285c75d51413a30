// The seven measured scenarios: their names, the keys that play them in one run, the fixed date
// and the log that the chart of scenario 6 reads.
#pragma once

#include <string>
#include <vector>

#include "bench/scripted_run.hpp"
#include "calendar/today_text.hpp"
#include "tests/support/log_bytes.hpp"

namespace pk {

inline constexpr int kScenarioCount = 7;
extern const char* const kScenarioNames[kScenarioCount];

// The scenario whose frame is the start-up frame.
inline constexpr int kStartUpScenario = 1;
inline constexpr int kScrollScenario = 4;

std::vector<ScriptPart> scenarioScript();

// 15 March 1987: day 74, whose window is days 54 to 74.
LocalDate scenarioDate();
inline constexpr int kScenarioEndDay = 74;
inline constexpr const char* kScenarioEndDate = "3/15";

// Miles from below to above the scale over the window, so that the chart has bars of many
// heights and both arrows; `days` records in all.
std::vector<test::LogFields> barsLog(int days);

}  // namespace pk
