// Runs that cannot go on, ended in the program's own words: output that no terminal takes, and
// memory that runs out at start-up. Each ends with a message on stderr and exit status 1, the
// terminal handed back.
#include <elf.h>
#include <gtest/gtest.h>

#include <fstream>

#include <sstream>
#include <string>
#include <vector>

#include "app/out_of_memory.hpp"
#include "app/program.hpp"
#include "rules/run_time_error.hpp"
#include "tests/support/program_screen.hpp"
#include "tests/support/pty_session.hpp"
#include "tests/support/temp_dir.hpp"

namespace pk::test {
namespace {

TEST(FailingRunOutput, OutputThatCannotBeShownEndsWithAMessageAndStatus1) {
  TempDir dir;
  StartOptions options = throughShell(dir, "exec >/dev/full");
  // An entry typed ahead: it must not be taken for done with nothing shown.
  options.typedAhead = "e\n1/5\n1\n2\n3\n4\n";
  PtySession s(options);
  EXPECT_EQ(s.waitExit(), exitedWith(kStatusRunTimeError));
  EXPECT_EQ(s.stderrText(), "pacekeeper: cannot write to the terminal: No space left on device\n");
  EXPECT_TRUE(sameTermios(s.termiosAtStart(), s.termiosNow()));
}

// How a run under a limit on its address space ended.
enum class Outcome {
  kNotLoaded,    // the loader could not map the program or its libraries: exit 127, before main
  kRan,          // the menu came and "q" ended it
  kOutOfMemory,  // the report of error 7, exit 1, the terminal handed back
  kOther,
};

struct LimitedRun {
  Outcome outcome;
  std::string seen;  // the exit status and stderr, for a failure message
};

LimitedRun runWithLimit(int kilobytes) {
  TempDir dir;
  PtySession s(throughShell(dir, "ulimit -v " + std::to_string(kilobytes)));
  const bool menu =
      static_cast<bool>(s.waitFor([](const PtySession& p) { return !p.running() || fullMenu()(p); },
                                  kDefaultTimeout, "the menu or the end"));
  if (menu && s.running()) s.typeLine("q");
  const ExitStatus status = s.waitExit();
  std::ostringstream seen;
  const ::testing::AssertionResult terminal = handedBack(s);
  seen << kilobytes << " KB: " << status << ", stderr \"" << s.stderrText() << "\", "
       << (terminal ? "terminal handed back" : terminal.message());
  const std::string report = RunTimeError{7, site::kOutOfMemory}.report() + "\n";
  Outcome outcome = Outcome::kOther;
  if (status == exitedWith(127)) {
    outcome = Outcome::kNotLoaded;
  } else if (status == exitedWith(0) && s.stderrText().empty()) {
    outcome = Outcome::kRan;
  } else if (status == exitedWith(kStatusRunTimeError) && s.stderrText() == report && terminal) {
    outcome = Outcome::kOutOfMemory;
  }
  return {outcome, seen.str()};
}

// Whether the program is loaded by the dynamic loader: its ELF file names an interpreter.
bool loadedDynamically(const std::string& program) {
  std::ifstream in(program, std::ios::binary);
  Elf64_Ehdr header{};
  if (!in.read(reinterpret_cast<char*>(&header), sizeof header)) return false;
  for (int i = 0; i < header.e_phnum; ++i) {
    Elf64_Phdr segment{};
    in.seekg(static_cast<std::streamoff>(header.e_phoff + i * sizeof segment));
    if (!in.read(reinterpret_cast<char*>(&segment), sizeof segment)) return false;
    if (segment.p_type == PT_INTERP) return true;
  }
  return false;
}

TEST(FailingRunMemory, OutOfMemoryAtStartUpEndsWithTheReportOfError7) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit here allows";
#endif
  // Linked statically, the C library's own start-up takes the memory first and dies of a lack of
  // it before main: below the limit at which the program runs, no limit lets it start and then
  // fail. Linked dynamically, the loader's mappings come first and leave that band.
  if (!loadedDynamically(PACEKEEPER_BINARY)) {
    GTEST_SKIP() << "a static program cannot be made to run out of memory at start-up by a limit";
  }
  // The smallest limit under which the program runs, found by halving; below it lies a band in
  // which it is loaded but its first allocations fail, and below that the loader gives up.
  int notRunning = 1024;
  int running = 256 * 1024;
  // So little that even the loader may crash.
  ASSERT_NE(runWithLimit(notRunning).outcome, Outcome::kRan);
  const LimitedRun plenty = runWithLimit(running);
  ASSERT_EQ(plenty.outcome, Outcome::kRan) << plenty.seen;
  while (running - notRunning > 4) {
    const int middle = (running + notRunning) / 2;
    const LimitedRun run = runWithLimit(middle);
    EXPECT_NE(run.outcome, Outcome::kOther) << run.seen;
    (run.outcome == Outcome::kRan ? running : notRunning) = middle;
  }
  // Every limit of that band, a page apart, from a little above where the program last ran down
  // to the first the loader gives up at: each run ends in the menu or the report, never in an
  // abort. Where the first allocation to fail falls moves with the randomised layout of each run,
  // so that the limits at the band's edge both run and fail, and one at which a library dies of a
  // failed allocation does so in some runs only: the band is gone through again and again.
  constexpr int kPasses = 16;
  int reports = 0;
  for (int pass = 0; pass < kPasses; ++pass) {
    for (int kilobytes = running + 64; kilobytes > running - 400; kilobytes -= 4) {
      const LimitedRun run = runWithLimit(kilobytes);
      EXPECT_NE(run.outcome, Outcome::kOther) << "pass " << pass << ", " << run.seen;
      if (run.outcome == Outcome::kOutOfMemory) ++reports;
      if (run.outcome == Outcome::kNotLoaded) break;
    }
  }
  EXPECT_GT(reports, 0) << "no limit below " << running << " KB ran out of memory after loading";
  RecordProperty("SmallestLimitKB", std::to_string(running));
  RecordProperty("LimitsEndingInTheReport", std::to_string(reports));
}

}  // namespace
}  // namespace pk::test
