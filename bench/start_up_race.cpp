// The start-up race and the arguments that hand the peer our frame.
#include "bench/start_up_race.hpp"

#include <chrono>
#include <cstdio>
#include <exception>
#include <map>
#include <utility>

#include "bench/statistics.hpp"
#include "bench/terminal_runs.hpp"

namespace pk {

namespace {

constexpr int kWarmUp = 10;
constexpr std::chrono::milliseconds kQuiet{150};

// PC colour number to ANSI colour index: black, blue, green, cyan, red, magenta, brown, grey.
constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

char ansiDigit(int pc) {
  const int ansi = pc < 8 ? kAnsiOfPc[pc] : 8 + kAnsiOfPc[pc - 8];
  return static_cast<char>(ansi < 10 ? '0' + ansi : 'a' + ansi - 10);
}

bool isBlank(const Cell& cell) {
  return cell.character == ' ' || cell.character == 0 || cell.character == 255;
}

std::string twoDigits(int value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", value);
  return text;
}

// What our start-up sends, learnt from one run that waits for it, then the keys.
// The first frame from a run that waits for it; what follows it, from a run with the keys typed
// ahead as in the race, so that "q" and Enter arrive together there too.
bool learnBytes(const std::string& ours, const std::string& directory, std::string& start,
                std::string& quitBytes) {
  try {
    test::PtySession session(terminalRun(ours, {}, directory));
    const bool shown = quietStep(session, {}, kQuiet, start);
    std::string ignored;
    if (!quit(session, ignored) || !shown) return false;
  } catch (const std::exception&) {
    return false;
  }
  std::string whole;
  if (timedRun(ours, {}, "q\r", directory, whole) < 0 ||
      whole.compare(0, start.size(), start) != 0) {
    return false;
  }
  quitBytes = whole.substr(start.size());
  return !quitBytes.empty();
}

}  // namespace

std::vector<std::string> minimalPeerArguments(const BenchFrame& frame) {
  // The commonest blank is the background, pair 1.
  std::map<int, int> blanks;
  for (const Cell& cell : frame.cells) {
    if (isBlank(cell)) ++blanks[cell.background];
  }
  int background = 0;
  for (const auto& [colour, count] : blanks) {
    if (count > blanks[background]) background = colour;
  }
  std::map<std::pair<int, int>, int> pairs{{{7, background}, 1}};
  std::string colours{ansiDigit(7), ansiDigit(background)};
  auto pairOf = [&](int foreground, int back) {
    auto [at, added] = pairs.try_emplace({foreground, back}, static_cast<int>(pairs.size()) + 1);
    if (added) {
      colours += ansiDigit(foreground);
      colours += ansiDigit(back);
    }
    return at->second;
  };
  std::vector<std::string> runs;
  for (int row = 1; row <= kRows; ++row) {
    std::string run;
    int runPair = 0;
    int runBackground = -1;
    std::size_t kept = 0;  // the run's length up to its last cell that the erase does not make
    auto endRun = [&] {
      if (kept > 0) runs.push_back(run.substr(0, 5 + kept));
      run.clear();
      kept = 0;
    };
    for (int column = 1; column <= kColumns; ++column) {
      const Cell& cell = frame.cells[(row - 1) * kColumns + (column - 1)];
      const bool blank = isBlank(cell);
      if (cell.blink || (!blank && (cell.character < 32 || cell.character > 126))) return {};
      // A blank on the background is left to the erase, unless it lies within a run of text.
      if (blank && cell.background == background && (run.empty() || runBackground != background)) {
        endRun();
        continue;
      }
      // A blank goes on with any run of its background; anything else with a run of its pair.
      const bool goesOn = !run.empty() && cell.background == runBackground &&
                          (blank || pairOf(cell.foreground, cell.background) == runPair);
      if (!goesOn) {
        endRun();
        runPair = pairOf(blank ? 7 : cell.foreground, cell.background);
        runBackground = cell.background;
        run = twoDigits(row) + twoDigits(column) + static_cast<char>('0' + runPair);
      }
      run += blank ? ' ' : static_cast<char>(cell.character);
      if (!blank || cell.background != background) kept = run.size() - 5;
    }
    endRun();
  }
  if (pairs.size() > 9) return {};
  std::vector<std::string> arguments{
      colours,
      frame.cursorVisible ? twoDigits(frame.cursorRow) + twoDigits(frame.cursorColumn) : "-"};
  arguments.insert(arguments.end(), runs.begin(), runs.end());
  return arguments;
}

StartUpRace raceStartUp(const std::string& ours, const std::string& peer, const std::string& floor,
                        const std::string& describedFloor, const std::string& directory,
                        const BenchFrame& menuFrame, int runs) {
  StartUpRace race;
  const std::vector<std::string> peerArguments = minimalPeerArguments(menuFrame);
  std::string start;
  std::string quit;
  if (peerArguments.empty() || !learnBytes(ours, directory, start, quit)) return race;
  const std::vector<std::string> floorArguments{start, "q\r", quit};
  const std::string ourBytes = start + quit;
  auto drewMenu = [](const std::string& output) {
    return output.find("PACEKEEPERLEDGER") != std::string::npos &&
           output.find("subjective health") != std::string::npos;
  };
  std::vector<double> oursSeconds;
  std::vector<double> peerSeconds;
  std::vector<double> floorSeconds;
  std::vector<double> describedSeconds;
  for (int run = 0; run < kWarmUp + runs; ++run) {
    std::string ourOutput;
    std::string peerOutput;
    std::string floorOutput;
    std::string describedOutput;
    // In turn, so that a change in the machine's load falls on all alike.
    const double ourTime = timedRun(ours, {}, "q\r", directory, ourOutput);
    const double peerTime = timedRun(peer, peerArguments, "q\r", directory, peerOutput);
    const double floorTime = timedRun(floor, floorArguments, "q\r", directory, floorOutput);
    const double describedTime =
        timedRun(describedFloor, floorArguments, "q\r", directory, describedOutput);
    if (ourTime < 0 || peerTime < 0 || floorTime < 0 || describedTime < 0 ||
        ourOutput != ourBytes || floorOutput != ourBytes || describedOutput != ourBytes ||
        !drewMenu(peerOutput)) {
      return race;
    }
    if (run < kWarmUp) continue;
    oursSeconds.push_back(ourTime);
    peerSeconds.push_back(peerTime);
    floorSeconds.push_back(floorTime);
    describedSeconds.push_back(describedTime);
  }
  race.ok = true;
  race.runs = runs;
  race.oursMs = median(oursSeconds) * 1e3;
  race.peerMs = median(peerSeconds) * 1e3;
  race.floorMs = median(floorSeconds) * 1e3;
  race.describedFloorMs = median(describedSeconds) * 1e3;
  return race;
}

}  // namespace pk
