// Tests of the end-to-end harness itself, driving standard programs (sh, printf, stty, cat, od)
// so that screen, colours, modes, exit status, stderr and terminal settings are known to be read
// right before the harness is trusted with the real program.
#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/pty_session.hpp"
#include "tests/support/temp_dir.hpp"

namespace pk::test {
namespace {

// The script reaches sh as one argument, so quoting and escapes in it are read by sh alone. The
// session is returned as a prvalue and built directly in the caller's variable, never copied or
// moved.
PtySession shell(const std::string& script) {
  return PtySession("/bin/sh", {"-c", script});
}

std::string blanks(size_t n) {
  return std::string(n, ' ');
}

TEST(PtyHarness, ReadsTextCodePointsAndCursorEvenAfterExit) {
  // The raw string hands the backslashes to the shell's printf, which decodes them. \342\226\210
  // are the three UTF-8 bytes of U+2588, so the screen has to join them into one cell.
  PtySession s =
      shell(R"(printf '\033[2J\033[3;5Hhello \342\226\210\033[25;80HZ\033[1;1HA\033[10;20H')");
  ASSERT_EQ(s.waitExit(), exitedWith(0)) << s.dump();

  // The text starts at column 5: "hello " fills columns 5 to 10 and the block column 11, which
  // leaves 80 - 11 = 69 blanks.
  EXPECT_EQ(s.rowText(3), blanks(4) + "hello \u2588" + blanks(69));
  std::u32string points = s.rowCodePoints(3);
  ASSERT_EQ(points.size(), 80u);
  // The code points are indexed from 0 while screen positions count from 1, so index 10 here is
  // column 11 in the findText check below.
  EXPECT_EQ(points[10], U'\u2588');
  EXPECT_EQ(points.substr(4, 5), U"hello");
  EXPECT_EQ(s.findText("\u2588"), std::pair(3, 11));
  EXPECT_EQ(s.cell(1, 1).ch, U'A');
  EXPECT_EQ(s.cell(25, 80).ch, U'Z');
  EXPECT_EQ(s.cell(2, 2).ch, U' ');
  EXPECT_EQ(s.cursor(), std::pair(10, 20));
  // Only one blank stands between "hello" and the block. Two would match if the block had been
  // read as an empty cell.
  EXPECT_FALSE(s.screenContains("hello  "));
  // Rows count from 1 to 25: 26 is one past the end, and 0 is refused rather than taken as the
  // first row.
  EXPECT_THROW(s.cell(26, 1), std::out_of_range);
  EXPECT_THROW(s.rowText(0), std::out_of_range);
}

TEST(PtyHarness, OutputWrittenJustBeforeExitIsAllOnTheScreen) {
  // Far more lines than the screen holds, so it scrolls. "end" has no newline and stays on row 25,
  // with the last numbered line, 2999, just above it on row 24.
  PtySession s = shell("i=0; while [ $i -lt 3000 ]; do echo line$i; i=$((i+1)); done; printf end");
  // Nothing waits for text after this, so waitExit must itself have read what was still in the pty
  // when the shell ended; otherwise the last rows would be missing.
  ASSERT_EQ(s.waitExit(), exitedWith(0)) << s.dump();
  EXPECT_EQ(s.rowText(24).substr(0, 9), "line2999 ") << s.dump();
  EXPECT_EQ(s.rowText(25).substr(0, 4), "end ") << s.dump();
}

TEST(PtyHarness, MapsTerminalColoursToPcNumbers) {
  // PC number of each ANSI index 0..15: red and blue trade places, brightness stays bit 3.
  const int kPc[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  // Row 1, four cells per index: SGR foreground, SGR background, 256-colour fg, 256-colour bg.
  std::string out = "\033[1;1H";
  for (int i = 0; i < 16; ++i) {
    // Indexes 0 to 7 use SGR 30 to 37 and the bright ones 90 to 97: index 9 gives 90 + 9 - 8 = 91,
    // and 101 as a background.
    std::string sgr = std::to_string(i < 8 ? 30 + i : 90 + i - 8);
    std::string sgrBg = std::to_string(i < 8 ? 40 + i : 100 + i - 8);
    std::string n = std::to_string(i);
    // Each sequence after the first starts with a reset, and the last cell ends with one, so every
    // cell carries exactly one colour and its other side must read as the default.
    out += "\033[" + sgr + "mf\033[0;" + sgrBg + "mb\033[0;38;5;" + n + "mF\033[0;48;5;" + n +
           "mB\033[0m";
  }
  // Row 2: default colours, blinking green on black, bold red, reverse, colours outside the 16.
  out += "\033[2;1Hd\033[5;32;40mk\033[0;1;31mo\033[0;7mr\033[0;38;5;200;48;2;1;2;3mx\033[0m";
  // The escape bytes are already real ones made by the C++ literals, so the text goes through "%s"
  // and printf copies it without interpreting it.
  PtySession s("/usr/bin/printf", {"%s", out});
  ASSERT_EQ(s.waitExit(), exitedWith(0)) << s.dump();

  for (int i = 0; i < 16; ++i) {
    SCOPED_TRACE("ANSI index " + std::to_string(i));
    int col = 1 + 4 * i;
    // Swapping red and blue also changes the mixtures that hold only one of them: ANSI 3, red with
    // green, becomes 6, and its bright form 11 becomes 14.
    EXPECT_EQ(pcColorFromAnsi(i), kPc[i]);
    VtCell f = s.cell(1, col), b = s.cell(1, col + 1), f256 = s.cell(1, col + 2),
           b256 = s.cell(1, col + 3);
    EXPECT_EQ(f.ch, U'f');
    EXPECT_EQ(f.fg, kPc[i]);
    EXPECT_EQ(f.bg, kDefaultColor);
    EXPECT_EQ(b.fg, kDefaultColor);
    EXPECT_EQ(b.bg, kPc[i]);
    EXPECT_EQ(f256.fg, kPc[i]);
    EXPECT_EQ(b256.bg, kPc[i]);
  }
  VtCell plain = s.cell(2, 1), blink = s.cell(2, 2), bold = s.cell(2, 3), reverse = s.cell(2, 4),
         other = s.cell(2, 5), blank = s.cell(2, 6);
  EXPECT_EQ(plain.fg, kDefaultColor);
  EXPECT_EQ(plain.bg, kDefaultColor);
  EXPECT_FALSE(plain.blink || plain.bold || plain.reverse);
  EXPECT_TRUE(blink.blink);
  EXPECT_EQ(blink.fg, 2);
  EXPECT_EQ(blink.bg, 0);
  EXPECT_TRUE(bold.bold);
  EXPECT_EQ(bold.fg, 4) << "bold must not brighten the colour";
  EXPECT_TRUE(reverse.reverse);
  // Palette entry 200 and a direct RGB value have no PC number, so both forms must come back as
  // the one marker value.
  EXPECT_EQ(other.fg, kOtherColor);
  EXPECT_EQ(other.bg, kOtherColor);
  // Column 6 was never written, so it must show what an untouched cell looks like: a blank in the
  // default colour.
  EXPECT_EQ(blank.ch, U' ');
  EXPECT_EQ(blank.fg, kDefaultColor);
}

TEST(PtyHarness, TracksAlternateScreenAndCursorVisibility) {
  PtySession s = shell(
      R"(printf MAIN; printf '\033[?1049h\033[?25lALT'; read x; printf '\033[?25h\033[?1049l')");
  // The script sets both modes before it prints ALT, so once ALT is seen they have been processed.
  // Its "read x" then holds it on the alternate screen until a line is typed.
  ASSERT_TRUE(s.waitForText("ALT"));
  EXPECT_TRUE(s.altScreen());
  EXPECT_FALSE(s.cursorVisible());
  EXPECT_FALSE(s.screenContains("MAIN"));
  s.typeLine("go");
  ASSERT_EQ(s.waitExit(), exitedWith(0)) << s.dump();
  EXPECT_FALSE(s.altScreen());
  EXPECT_TRUE(s.cursorVisible());
  // Leaving the alternate screen must bring back the main one with its old text, and nothing
  // written in between may show through.
  EXPECT_TRUE(s.screenContains("MAIN")) << s.dump();
  EXPECT_FALSE(s.screenContains("ALT")) << s.dump();
}

TEST(PtyHarness, ReportsExitStatusSignalsAndStderrApart) {
  {
    PtySession s = shell("printf out; echo oops >&2; exit 3");
    EXPECT_EQ(s.waitExit(), exitedWith(3));
    EXPECT_EQ(s.stderrText(), "oops\n");
    EXPECT_TRUE(s.screenContains("out")) << s.dump();
    EXPECT_FALSE(s.screenContains("oops")) << s.dump();
    EXPECT_EQ(s.waitExit(), exitedWith(3)) << "the status stays once reaped";
  }
  {
    // $$ is the shell's own process id, so the process the harness waits for dies of the signal,
    // which must not be reported as an ordinary exit code.
    PtySession s = shell("kill -TERM $$");
    EXPECT_EQ(s.waitExit(), killedBy(SIGTERM));
  }
  {
    PtySession s("/bin/cat", {});
    EXPECT_GT(s.pid(), 0);
    // A wait that times out returns the empty ExitStatus and leaves the session usable: the same
    // process is killed and reaped just below.
    EXPECT_EQ(s.waitExit(Millis{100}), ExitStatus{}) << "cat waits for input";
    EXPECT_TRUE(s.running());
    s.kill(SIGKILL);
    EXPECT_EQ(s.waitExit(), killedBy(SIGKILL));
    EXPECT_FALSE(s.running());
  }
  // A program that cannot be started, or a directory that cannot be entered, is reported by the
  // constructor as an exception, not as an exit status of the child.
  EXPECT_THROW(PtySession("/nonexistent/program", {}), std::runtime_error);
  EXPECT_THROW(PtySession(StartOptions{.program = "/bin/true", .workDir = "/nonexistent/dir"}),
               std::runtime_error);
}

TEST(PtyHarness, RecordsTerminalSettingsBeforeAndAfterTheRun) {
  {
    // A program that leaves the terminal raw is caught, also while it runs.
    PtySession s = shell("stty raw -echo; printf ready; read x");
    // "ready" is printed after stty has finished, so the raw settings are in force when they are
    // read.
    ASSERT_TRUE(s.waitForText("ready"));
    struct termios during = s.termiosNow();
    EXPECT_EQ(during.c_lflag & (ICANON | ECHO), 0u);
    EXPECT_NE(s.termiosAtStart().c_lflag & ICANON, 0u) << "a fresh pty starts cooked";
    s.type("x\n");
    ASSERT_EQ(s.waitExit(), exitedWith(0)) << s.dump();
    ::testing::AssertionResult same = sameTermios(s.termiosAtStart(), s.termiosNow());
    // The pty keeps its last settings after the program has gone, so the change is still there to
    // be found, and the message must name the field that differs.
    EXPECT_FALSE(same);
    EXPECT_NE(std::string(same.message()).find("c_lflag"), std::string::npos) << same.message();
  }
  {
    // One that restores them passes; the window size is the one asked for.
    PtySession s(StartOptions{
        .program = "/bin/sh",
        .args = {"-c", "saved=$(stty -g); stty raw -echo min 0; stty size; stty \"$saved\""},
        .rows = 30,
        .cols = 100});
    ASSERT_EQ(s.waitExit(), exitedWith(0)) << s.dump();
    EXPECT_TRUE(sameTermios(s.termiosAtStart(), s.termiosNow()));
    EXPECT_EQ(s.rows(), 30);
    EXPECT_EQ(s.cols(), 100);
    EXPECT_TRUE(s.screenContains("30 100")) << s.dump();
  }
}

TEST(PtyHarness, TypedAheadKeysAreQueuedBeforeTheProgramStarts) {
  {
    // The program reads without waiting at all: the keys must already be there. A fresh pty's
    // cooked mode turned the Enter into a newline.
    PtySession s(StartOptions{
        .program = "/bin/sh",
        .args = {"-c", "stty -icanon min 0 time 0; dd bs=64 count=1 2>/dev/null | od -An -c"},
        .typedAhead = "ab\r"});
    // With min 0 and time 0 a read returns at once with whatever is queued, so keys sent after the
    // start could be missed. od gives each byte four columns, hence the gaps in the expected text.
    ASSERT_EQ(s.waitExit(), exitedWith(0)) << s.dump();
    EXPECT_TRUE(s.screenContains("a   b  \\n")) << s.dump();
  }
  {
    // On a raw pty the bytes arrive untouched and unechoed, Ctrl-C included.
    PtySession s(
        StartOptions{.program = "/bin/sh",
                     .args = {"-c", "stty min 0 time 0; dd bs=64 count=1 2>/dev/null | od -An -c"},
                     .typedAhead = "q\r\x03",
                     .initialTermios = rawTermios()});
    // The pty is raw from the start, so the script needs no -icanon. Carriage return stays \r, and
    // byte 3 arrives as data instead of raising SIGINT.
    ASSERT_EQ(s.waitExit(), exitedWith(0)) << s.dump();
    EXPECT_TRUE(s.screenContains("q  \\r 003")) << s.dump();
    EXPECT_EQ(s.cell(1, 1).ch, U' ') << "nothing echoed\n" << s.dump();
  }
}

TEST(PtyHarness, StdinFromAPipeWhileStdoutStaysOnThePty) {
  PtySession s(StartOptions{
      .program = "/bin/sh",
      .args = {"-c", "[ -t 0 ] || echo stdin-not-tty; [ -t 1 ] && echo stdout-tty; wc -c"},
      .stdinText = std::string(200000, 'x')});
  // 200000 bytes are more than a Linux pipe holds by default (64 KiB), so the harness must go on
  // feeding while the program runs. It must also close the pipe, since wc prints its count only at
  // end of input.
  ASSERT_EQ(s.waitExit(), exitedWith(0)) << s.dump();
  EXPECT_TRUE(s.screenContains("stdin-not-tty")) << s.dump();
  EXPECT_TRUE(s.screenContains("stdout-tty")) << s.dump();
  EXPECT_TRUE(s.screenContains("200000")) << s.dump();
}

TEST(PtyHarness, AnswersTerminalQueriesAndWaitsWithADump) {
  {
    // The cursor position report goes back to the program as a terminal's answer would.
    PtySession s = shell(
        R"(stty raw -echo; printf '\033[5;7H\033[6n'; dd bs=6 count=1 2>/dev/null | od -An -c)");
    // The reply to the query ESC[6n is ESC[5;7R, exactly the six bytes dd asks for. Raw mode lets
    // them through without an Enter, and -echo keeps them off the screen.
    ASSERT_EQ(s.waitExit(), exitedWith(0)) << s.dump();
    EXPECT_TRUE(s.screenContains("033   [   5   ;   7   R")) << s.dump();
  }
  {
    PtySession s("/bin/cat", {});
    s.typeLine("visible");
    ASSERT_TRUE(s.waitForText("visible"));
    EXPECT_TRUE(s.settle());
    auto started = std::chrono::steady_clock::now();
    ::testing::AssertionResult missing = s.waitForText("never shown", Millis{200});
    auto waited = std::chrono::steady_clock::now() - started;
    EXPECT_FALSE(missing);
    // The wait may not give up before its time limit; the upper bound is wide to leave room for a
    // busy machine.
    EXPECT_GE(waited, Millis{200});
    EXPECT_LT(waited, Millis{3000});
    std::string message = missing.message();
    EXPECT_NE(message.find("never shown"), std::string::npos) << message;
    EXPECT_NE(message.find(" 1|visible"), std::string::npos) << message;
  }
}

TEST(PtyHarness, ReadsCpuTimeAndMemoryWhileRunning) {
  PtySession s = shell("i=0; while [ $i -lt 300000 ]; do i=$((i+1)); done; echo busy-done; read x");
  // The closing "read x" keeps the shell alive after its loop, because usage is read from a
  // running process; once it has been reaped, usage() gives nothing.
  ASSERT_TRUE(s.waitForText("busy-done", Millis{30000}));
  std::optional<ProcessUsage> usage = s.usage();
  ASSERT_TRUE(usage);
  EXPECT_GE(usage->cpuSeconds, 0.05);
  // The same floor as the line above in another unit: 0.05 s is 50,000,000 ns.
  EXPECT_GE(usage->runNanoseconds, 50'000'000u);
  EXPECT_GT(usage->timesScheduled, 0u);
  EXPECT_GT(usage->rssKb, 0);
  EXPECT_GE(usage->peakRssKb, usage->rssKb);
  s.typeLine("");
  ASSERT_EQ(s.waitExit(), exitedWith(0)) << s.dump();
  EXPECT_FALSE(s.usage());
}

TEST(PtyHarness, RunsInATempDirWithTheEnvironmentPassedThrough) {
  std::string where;
  {
    TempDir dir;
    where = dir.path();
    dir.writeFile("in.txt", "payload\n");
    std::filesystem::create_directories(dir.file("sub/deeper"));
    ::setenv("PK_E2E_PARENT", "kept", 1);
    StartOptions options{.program = "/bin/sh",
                         .args = {"-c",
                                  "pwd; cat in.txt; echo \"$TERM $PK_E2E_PARENT $PK_E2E_ADDED\"; "
                                  "echo written > out.txt"},
                         .workDir = dir.path()};
    // The child must see three sources at once: the harness's TERM, a variable inherited from this
    // process, and one added for this run alone.
    options.env.push_back("PK_E2E_ADDED=added");
    PtySession s(options);
    ASSERT_EQ(s.waitExit(), exitedWith(0)) << s.dump();
    ::unsetenv("PK_E2E_PARENT");
    EXPECT_TRUE(s.screenContains(dir.path())) << s.dump();
    EXPECT_TRUE(s.screenContains("payload")) << s.dump();
    EXPECT_TRUE(s.screenContains("xterm-256color kept added")) << s.dump();
    EXPECT_EQ(dir.readFile("out.txt"), "written\n");
    // A file that does not exist reads as nullopt, which keeps it apart from an empty one.
    EXPECT_EQ(dir.readFile("missing"), std::nullopt);
  }
  // The session, declared after the directory, is destroyed first. The directory then goes with
  // all it holds, the nested sub/deeper included.
  EXPECT_FALSE(std::filesystem::exists(where));
}

}  // namespace
}  // namespace pk::test

namespace pk::test {
namespace {

// Forked or spawned, a program starts alike: in its directory, the keys typed ahead queued, in a
// session of its own with the pty as its controlling terminal (so that Ctrl-C reaches it), stderr
// captured, and SIGPIPE at its default although the harness ignores it.
TEST(PtyHarness, ForkedOrSpawnedAProgramStartsAlike) {
  for (bool spawn : {false, true}) {
    SCOPED_TRACE(spawn ? "spawned" : "forked");
    TempDir dir;
    StartOptions options{.program = "/bin/sh",
                         .args = {"-c",
                                  "pwd; read x; echo \"got $x\"; echo err >&2; "
                                  "trap 'echo INT; kill -PIPE $$; echo survived' INT; "
                                  "echo ready; while :; do sleep 0.05; done"},
                         .workDir = dir.path(),
                         .typedAhead = "abc\n"};
    options.spawn = spawn;
    PtySession s(options);
    // By now "read x" has consumed the typed-ahead line and the trap is set, so the Ctrl-C below
    // can only run the trap.
    ASSERT_TRUE(s.waitForText("ready"));
    EXPECT_TRUE(s.screenContains(dir.path())) << s.dump();
    EXPECT_TRUE(s.screenContains("got abc")) << s.dump();
    s.type(kCtrlC);
    // An ignored signal stays ignored across exec. Had SIGPIPE been passed on that way, the shell
    // would outlive its own kill, print "survived" and loop on.
    EXPECT_EQ(s.waitExit(), killedBy(SIGPIPE));
    EXPECT_TRUE(s.screenContains("INT")) << s.dump();
    EXPECT_FALSE(s.screenContains("survived")) << s.dump();
    EXPECT_EQ(s.stderrText(), "err\n");
  }
  StartOptions job{.program = "/bin/true", .asJob = true};
  job.spawn = true;
  // Starting as a job cannot be combined with spawning, and the constructor refuses the pair
  // instead of dropping one of the two.
  EXPECT_THROW(PtySession{job}, std::invalid_argument);
}

TEST(PtyHarness, ResizeReachesTheProgram) {
  // The new size reaches the program with SIGWINCH, through the pty.
  PtySession s = shell("trap 'stty size; exit 0' WINCH; echo ready; while :; do sleep 0.05; done");
  // SIGWINCH is ignored by default, so a resize before the trap is set would be lost and the
  // script would loop for ever.
  ASSERT_TRUE(s.waitForText("ready"));
  s.resize(30, 100);
  ASSERT_EQ(s.waitExit(), exitedWith(0)) << s.dump();
  EXPECT_TRUE(s.screenContains("30 100")) << s.dump();
  EXPECT_EQ(s.rows(), 30);
  EXPECT_EQ(s.cols(), 100);
}

TEST(PtyHarness, SeesAStoppedProcessAndHangsUp) {
  // Stopped and continued, as the kernel reports it.
  PtySession sleeper = shell("echo ready; exec sleep 30");
  ASSERT_TRUE(sleeper.waitForText("ready"));
  sleeper.kill(SIGSTOP);
  // A signal takes effect some time after kill returns, so the state is waited for, not read once.
  // 'T' is the kernel's letter for a stopped process.
  ASSERT_TRUE(sleeper.waitFor([](const PtySession& p) { return p.processState() == 'T'; }));
  sleeper.kill(SIGCONT);
  ASSERT_TRUE(sleeper.waitFor([](const PtySession& p) { return p.processState() != 'T'; }));

  // A hang-up ends a session leader that takes no care of it.
  sleeper.hangUp();
  const auto hungUp = std::chrono::steady_clock::now();
  EXPECT_EQ(sleeper.waitExit(), killedBy(SIGHUP));
  // Left alone, sleep would end by itself after 30 seconds; the short bound shows that the hang-up
  // ended it.
  EXPECT_LT(std::chrono::steady_clock::now() - hungUp, std::chrono::seconds(2));
}

}  // namespace
}  // namespace pk::test
