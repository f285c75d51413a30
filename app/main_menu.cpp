// The main menu's three ways in and the dispatch of its answer.
#include "app/main_menu.hpp"

#include <optional>
#include <string>
#include <string_view>

#include "app/chart_dialogue.hpp"
#include "app/data_entry.hpp"
#include "console/line_input.hpp"
#include "console/text_console.hpp"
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

// The chart letters in the order they are tested, each with the measure it charts.
struct ChartChoice {
  char lower;
  char upper;
  Measure measure;
};
constexpr ChartChoice kChartChoices[] = {
    {'m', 'M', Measure::Miles},
    {'t', 'T', Measure::Time},
    {'w', 'W', Measure::Weight},
    {'h', 'H', Measure::Health},
};

bool isLetter(const std::string& answer, char lower, char upper) {
  return answer.size() == 1 && (answer[0] == lower || answer[0] == upper);
}

// The ways into the menu: at start-up and after a chart; after data entry; after an answer that
// selects nothing.
enum class MenuEntry { FullMenu, MenuList, PromptAgain };

// Acts on one answer and says how the menu goes on: by which way in, or not at all (the quit).
std::optional<MenuEntry> dispatch(const std::string& answer) {
  TextConsole& console = theConsole();
  if (isLetter(answer, 'e', 'E')) {
    console.clearScreen();
    console.endLine();
    runDataEntry();
    return MenuEntry::MenuList;
  }
  for (const ChartChoice& choice : kChartChoices) {
    if (isLetter(answer, choice.lower, choice.upper)) {
      console.clearScreen();
      runChartDialogue(choice.measure);
      return MenuEntry::FullMenu;
    }
  }
  if (isLetter(answer, 'q', 'Q')) {
    console.clearScreen();
    TrainingLog::close();
    return std::nullopt;
  }
  return MenuEntry::PromptAgain;
}

}  // namespace

void runMainMenu() {
  std::optional<MenuEntry> entry = MenuEntry::FullMenu;
  while (entry) {
    // Each way in runs its own steps and falls through to the next ones.
    if (*entry == MenuEntry::FullMenu) showTitle();
    if (*entry != MenuEntry::PromptAgain) showFunctionList();
    theConsole().endLine();
    entry = dispatch(askText("Type first letter of desired function.  ", false));
  }
}

}  // namespace pk
