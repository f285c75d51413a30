// The main menu's three ways in and the dispatch of its answer.
#include "app/main_menu.hpp"

#include <string>
#include <string_view>

#include "charts/chart_dialogue.hpp"
#include "console/line_input.hpp"
#include "console/text_console.hpp"
#include "log/data_entry.hpp"
#include "log/training_log.hpp"

namespace pk {

namespace {

constexpr int kTitleColour = 10;  // light green
constexpr int kListColour = 2;    // green
constexpr int kBlack = 0;
constexpr int kListColumn = 10;

constexpr std::string_view kFunctionLines[] = {
    "E - Enter data",
    "Q - Quit the program",
    "M - three week history plot of miles",
    "W - three week history plot of weight",
    "T - three week history plot of time",
    "H - three week history plot of subjective health",
};

void showTitle() {
  TextConsole& console = theConsole();
  console.clearScreen();
  console.setUpScreen();
  console.setColors(kTitleColour, kBlack);
  console.placeCursor(8, 25);
  console.printText("PACEKEEPERLEDGER PROGRAM");
  console.endLine();
}

void showFunctionList() {
  TextConsole& console = theConsole();
  console.setColors(kListColour, std::nullopt);
  console.endLine();
  console.endLine();
  console.tabTo(kListColumn);
  console.printText("Available program functions:");
  console.endLine();
  console.endLine();
  for (std::string_view line : kFunctionLines) {
    console.tabTo(kListColumn);
    console.printText(line);
    console.endLine();
  }
}

void startChart(Measure measure) {
  theConsole().clearScreen();
  currentMeasure = static_cast<std::int16_t>(measure);
  runChartDialogue(measure);
}

// Acts on one answer and says how the menu goes on.
MenuEntry dispatch(const std::string& answer) {
  if (answer == "e" || answer == "E") {
    theConsole().clearScreen();
    theConsole().endLine();
    runDataEntry();
    return MenuEntry::MenuList;
  }
  if (answer == "m" || answer == "M") {
    startChart(Measure::Miles);
    return MenuEntry::FullMenu;
  }
  if (answer == "t" || answer == "T") {
    startChart(Measure::Time);
    return MenuEntry::FullMenu;
  }
  if (answer == "w" || answer == "W") {
    startChart(Measure::Weight);
    return MenuEntry::FullMenu;
  }
  if (answer == "h" || answer == "H") {
    startChart(Measure::Health);
    return MenuEntry::FullMenu;
  }
  if (answer == "q" || answer == "Q") {
    theConsole().clearScreen();
    TrainingLog::close();
    throw QuitProgram{};
  }
  return MenuEntry::PromptAgain;
}

}  // namespace

void runMainMenu() {
  MenuEntry entry = MenuEntry::FullMenu;
  for (;;) {
    // Each way in runs its own steps and falls through to the next ones.
    if (entry == MenuEntry::FullMenu) showTitle();
    if (entry != MenuEntry::PromptAgain) showFunctionList();
    theConsole().endLine();
    entry = dispatch(askText("Type first letter of desired function.  ", false));
  }
}

}  // namespace pk
