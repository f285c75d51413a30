// A whole run: start-up state, the menu, and every way out led through the end procedure.
#include "app/program.hpp"

#include <unistd.h>

#include "app/main_menu.hpp"
#include "console/console_exit.hpp"
#include "console/error_report.hpp"
#include "log/training_log.hpp"
#include "rules/run_time_error.hpp"

namespace pk {

namespace {

void writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = write(fd, text.data(), text.size());
    if (written <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace

void endProgram(const ProgramResult& result, int errorFd) {
  TrainingLog::close();
  TextConsole& console = theConsole();
  console.present();
  console.restoreConsole();
  if (!result.report.empty() && errorFd >= 0) writeAll(errorFd, result.report + "\n");
}

ProgramResult runProgram(const Seams& seams, int errorFd) {
  // Every variable zero and every text empty, also for a second run in the same process.
  resetRunState(seams);
  ProgramResult result;
  try {
    runMainMenu();
  } catch (const RunTimeError& error) {
    showErrorReport(theConsole(), error);
    result.status = kStatusRunTimeError;
    result.report = error.report();
  } catch (const ConsoleExit& exit) {
    if (exit.cause == ConsoleExit::Cause::Signal) result.signal = exit.signal;
  }
  endProgram(result, errorFd);
  return result;
}

}  // namespace pk
