// The turn of the year: the diary (run in-process, today set through the date seam) and the real
// pklog write and read days of more than one year, and every year's values stay readable with
// their dates; when the archive that would keep them cannot be written, nothing is written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <initializer_list>
#include <sstream>
#include <string_view>

#include "app/data_entry.hpp"
#include "app/run_state.hpp"
#include "calendar/today_text.hpp"
#include "console/key_press.hpp"
#include "console/text_console.hpp"
#include "log/log_sites.hpp"
#include "log/system_calls.hpp"
#include "tests/pklog/pklog_run.hpp"
#include "tests/support/raised.hpp"
#include "tests/support/temp_dir.hpp"

namespace pk::test {
namespace {

LocalDate today{2026, 1, 1};
LocalDate todayForTheDiary() {
  return today;
}

// The diary's data entry, run in the current directory with today set to `date`: the date typed
// (empty: today's) and the four answers. The run-time error it raised, if any.
Raised diaryEnters(const LocalDate& date, std::string_view dateText, const Fields& f,
                   const SystemCalls& calls = realSystemCalls()) {
  today = date;
  Seams seams;
  seams.dateSource = todayForTheDiary;
  seams.systemCalls = calls;
  resetRunState(seams);
  for (const std::string& answer :
       {std::string(dateText), std::to_string(f.miles), std::to_string(f.time),
        std::to_string(f.feel), std::to_string(f.weight)}) {
    for (const char c : answer)
      theConsole().keyQueue().push_back(characterKey(static_cast<std::uint8_t>(c)));
    theConsole().keyQueue().push_back(characterKey(13));
  }
  const Raised raised = raisedBy(runDataEntry);
  resetRunState();
  return raised;
}

// Record `day` as the diary writes it now with `year`, in a log whose stamps began `began`.
std::string stamped(int day, const Fields& f, int year, StampDay began) {
  return withWrittenDays("", {{day, f}}, year, began).substr((day - 1) * kRecordBytes);
}

// The record `day` of the file's bytes.
std::string recordIn(const std::optional<std::string>& file, int day) {
  if (!file || file->size() < static_cast<std::size_t>(day) * kRecordBytes) return "";
  return file->substr((day - 1) * kRecordBytes, kRecordBytes);
}

// "YYYY-MM-DD" of record `day` (1 to 365) in a year that is not a leap year, by the calendar.
std::string dateOf(int year, int day) {
  using namespace std::chrono;
  const year_month_day date{sys_days{std::chrono::year{year} / January / 1} + days{day - 1}};
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
  return text;
}

// The values the tests enter for `day` of `year`: different for every day and year.
Fields valuesOf(int year, int day) {
  return Fields{day % 50 + 1, day % 180 + 1, day % 10 + 1, year % 100 + 100};
}

class PklogYears : public ::testing::Test {
 protected:
  void TearDown() override { resetRunState(); }
  CurrentTempDir dir_;
};

// December 31st and January 1st, then a late entry: on January 2nd, December 30th typed is last
// year's, and goes onto last year's record of that day, not a new year's.
TEST_F(PklogYears, TheLastAndFirstDayOfAYearAndALateEntry) {
  const Fields jan1st2026{3, 30, 6, 150}, dec31st{5, 40, 7, 151}, jan1st2027{6, 45, 8, 152},
      dec30th{4, 35, 5, 153};
  ASSERT_EQ(diaryEnters({2026, 1, 1}, "", jan1st2026), (Raised{0, 0}));
  ASSERT_EQ(diaryEnters({2026, 12, 31}, "", dec31st), (Raised{0, 0}));
  ASSERT_EQ(diaryEnters({2027, 1, 1}, "", jan1st2027), (Raised{0, 0}));
  ASSERT_EQ(diaryEnters({2027, 1, 2}, "12/30", dec30th), (Raised{0, 0}));

  const std::optional<std::string> log = dir_.readFile("training.log");
  const StampDay began{2026, 1};
  EXPECT_TRUE(logIs(recordIn(log, 1), stamped(1, jan1st2027, 2027, began)));
  EXPECT_TRUE(logIs(recordIn(log, 364), stamped(364, dec30th, 2026, began)));
  EXPECT_TRUE(logIs(recordIn(log, 365), stamped(365, dec31st, 2026, began)));
  // Only last year's January 1st had to move.
  EXPECT_TRUE(logIs(dir_.readFile("training-2026.log"),
                    withWrittenDays("", {{1, jan1st2026}}, 2026, began)));

  const RunResult shown = runPklog(dir_.path(), {"show", "--all-years"});
  EXPECT_EQ(shown.status, 0) << shown.err;
  EXPECT_EQ(shown.out,
            "date        day  miles  time  feel  weight\n"
            "2026-01-01    1      3    30     6     150\n"
            "2026-12-30  364      4    35     5     153\n"
            "2026-12-31  365      5    40     7     151\n"
            "2027-01-01    1      6    45     8     152\n");
}

// Every day of 2022 entered in the diary during 2022, then every day of 2023 during 2023: all 730
// days read back from pklog with their values and their dates, by year and together.
TEST_F(PklogYears, AWholeYearThenAWholeNewYearKeepEveryDay) {
  for (const int year : {2022, 2023}) {
    for (int day = 1; day <= 365; ++day) {
      const std::string date = dateOf(year, day);
      const std::string typed = date.substr(5, 2) + "/" + date.substr(8, 2);
      ASSERT_EQ(diaryEnters({year, 12, 31}, typed, valuesOf(year, day)), (Raised{0, 0})) << date;
    }
  }
  std::string all;
  for (const int year : {2022, 2023}) {
    std::ostringstream csv;
    for (int day = 1; day <= 365; ++day) {
      const Fields f = valuesOf(year, day);
      csv << dateOf(year, day) << "," << day << "," << f.miles << "," << f.time << "," << f.feel
          << "," << f.weight << "\n";
    }
    const RunResult exported = runPklog(dir_.path(), {"--year", std::to_string(year), "export"});
    EXPECT_EQ(exported.status, 0) << exported.err;
    EXPECT_EQ(exported.out, "date,day,miles,time,feel,weight\n" + csv.str()) << year;
    all += csv.str();
  }
  const RunResult everything = runPklog(dir_.path(), {"export", "--all-years"});
  EXPECT_EQ(everything.out, "date,day,miles,time,feel,weight\n" + all);
  const RunResult byYear = runPklog(dir_.path(), {"summary", "--by", "year", "--all-years"});
  EXPECT_EQ(byYear.status, 0) << byYear.err;
  EXPECT_NE(byYear.out.find("\n2022     365"), std::string::npos) << byYear.out;
  EXPECT_NE(byYear.out.find("\n2023     365"), std::string::npos) << byYear.out;
  EXPECT_NE(byYear.out.find("\ntotal    730"), std::string::npos) << byYear.out;
  // By year, every year kept is a row without being asked for.
  EXPECT_EQ(runPklog(dir_.path(), {"summary", "--by", "year"}).out, byYear.out);
  const RunResult checked = runPklog(dir_.path(), {"check"});
  EXPECT_EQ(checked.status, 0) << checked.out;
}

// A CSV of days of two years, in either order: each row lands in its own year, the later year in
// the log, the earlier one in its archive where both name one record.
TEST_F(PklogYears, AnImportSpanningTwoYears) {
  const std::string rows[] = {"2025-12-30,1", "2025-12-31,2", "2026-01-01,3",
                              "2026-01-02,4", "2025-03-15,5", "2026-03-15,6"};
  for (const bool reversed : {false, true}) {
    SCOPED_TRACE(reversed ? "later year first" : "earlier year first");
    TempDir dir;
    std::string csv = "date,miles\n";
    for (std::size_t i = 0; i < 6; ++i)
      csv += rows[reversed ? 5 - i : i] + "\n";
    const RunResult imported = runPklog(dir.path(), {"import", "-"}, csv);
    EXPECT_EQ(imported.status, 0) << imported.err;
    EXPECT_NE(imported.out.find("6 written, 0 unchanged, 0 conflicts"), std::string::npos)
        << imported.out;
    EXPECT_EQ(runPklog(dir.path(), {"export", "--all-years"}).out,
              "date,day,miles,time,feel,weight\n"
              "2025-03-15,74,5,0,0,0\n"
              "2025-12-30,364,1,0,0,0\n"
              "2025-12-31,365,2,0,0,0\n"
              "2026-01-01,1,3,0,0,0\n"
              "2026-01-02,2,4,0,0,0\n"
              "2026-03-15,74,6,0,0,0\n");
    const std::optional<std::string> log = dir.readFile("training.log");
    const std::optional<std::string> archive = dir.readFile("training-2025.log");
    EXPECT_TRUE(logIs(recordIn(log, 74), stamped(74, {6, 0, 0, 0}, 2026, todayByClock())));
    EXPECT_TRUE(logIs(recordIn(archive, 74), stamped(74, {5, 0, 0, 0}, 2025, todayByClock())));
    // December 2025 in the log while its days are among the last 365, in the archive after.
    for (const auto& [day, miles] : {std::pair(364, 1), std::pair(365, 2)}) {
      const bool recent = entryYearToday(day) == 2025;
      EXPECT_TRUE(logIs(recordIn(recent ? log : archive, day),
                        stamped(day, {miles, 0, 0, 0}, 2025, todayByClock())))
          << day;
    }
  }
}

// An import that overwrites a day kept in an archive backs the archive up first, beside the log's
// own backup, so that what it replaces can still be had.
TEST_F(PklogYears, AnImportBacksUpTheArchivesItMayWrite) {
  TempDir dir;
  ASSERT_EQ(
      runPklog(dir.path(), {"import", "-"}, "date,miles\n2026-03-15,6\n2025-03-15,5\n").status, 0);
  const std::optional<std::string> archived = dir.readFile("training-2025.log");
  ASSERT_TRUE(archived);
  const RunResult imported =
      runPklog(dir.path(), {"import", "--overwrite", "-"}, "date,miles\n2025-03-15,9\n");
  EXPECT_EQ(imported.status, 0) << imported.err;
  const std::size_t at = imported.out.find("backup: ./training-2025-");
  ASSERT_NE(at, std::string::npos) << imported.out;
  const std::size_t start = at + std::string("backup: ./").size();
  const std::string copy = imported.out.substr(start, imported.out.find('\n', at) - start);
  EXPECT_EQ(dir.readFile(copy), archived);
  EXPECT_NE(dir.readFile("training-2025.log"), archived);
  EXPECT_EQ(runPklog(dir.path(), {"show", "--year", "2025"}).out,
            "date        day  miles  time  feel  weight\n"
            "2025-03-15   74      9     0     0       0\n");
}

// An archive holds the log's days and is as private as the log, whatever the umask lets through.
TEST_F(PklogYears, AnArchiveIsAsPrivateAsTheLog) {
  dir_.writeFile("training.log", withStampedDays("", {{74, {3, 30, 6, 150}}}, 2025));
  ASSERT_EQ(chmod(dir_.file("training.log").c_str(), 0600), 0);
  const mode_t previous = umask(022);
  const RunResult added = runPklog(dir_.path(), {"add", "2026-03-15", "--miles", "5"});
  ASSERT_EQ(diaryEnters({2027, 3, 15}, "", {6, 40, 7, 160}), (Raised{0, 0}));
  umask(previous);
  EXPECT_EQ(added.status, 0) << added.err;
  for (const char* archive : {"training-2025.log", "training-2026.log"}) {
    struct stat status {};
    ASSERT_EQ(stat(dir_.file(archive).c_str(), &status), 0) << archive;
    EXPECT_EQ(status.st_mode & 0777, 0600u) << archive;
  }
}

// A log written before stamps, last changed on 24 December 2026: its records are dated from that
// day, however much later the first stamped entry comes, and the first entry of another year
// over one of them keeps its values in that year's archive.
TEST_F(PklogYears, ALogFromBeforeStamps) {
  dir_.writeFile(
      "training.log",
      logBytes(300, {{10, {3, 30, 6, 150}}, {244, {6, 70, 1, 152}}, {300, {9, 80, 7, 149}}}));
  std::tm local{};
  local.tm_year = 2026 - 1900;
  local.tm_mon = 11;
  local.tm_mday = 24;
  local.tm_hour = 12;
  local.tm_isdst = -1;
  const timeval lastChanged{std::mktime(&local), 0};
  const timeval times[2] = {lastChanged, lastChanged};
  ASSERT_EQ(::utimes(dir_.file("training.log").c_str(), times), 0);
  EXPECT_EQ(runPklog(dir_.path(), {"show"}).out,
            "date        day  miles  time  feel  weight\n"
            "2026-01-10   10      3    30     6     150\n"
            "2026-09-01  244      6    70     1     152\n"
            "2026-10-27  300      9    80     7     149\n");

  // On 2 September 2027: January 10th is this year's and takes last year's record; October 27th
  // is last year's, a correction of its own record.
  ASSERT_EQ(diaryEnters({2027, 9, 2}, "1/10", {4, 35, 5, 147}), (Raised{0, 0}));
  ASSERT_EQ(diaryEnters({2027, 9, 2}, "10/27", {8, 70, 6, 148}), (Raised{0, 0}));
  // pklog's first of September of 2027 does not take 2026's time, feel and weight.
  // Forced: pklog's own clock is still in 2026, to which this day is still to come.
  const RunResult added = runPklog(dir_.path(), {"add", "--force", "2027-09-01", "--miles", "4"});
  EXPECT_EQ(added.out,
            "2027-09-01 (day 244): miles 4, time 0, feel 0, weight 0 (2026's values there kept "
            "in training-2026.log)\n");

  const StampDay began{2026, 358};
  const std::optional<std::string> log = dir_.readFile("training.log");
  EXPECT_TRUE(logIs(recordIn(log, 10), stamped(10, {4, 35, 5, 147}, 2027, began)));
  EXPECT_TRUE(logIs(recordIn(log, 300), stamped(300, {8, 70, 6, 148}, 2026, began)));
  // Carried from before stamps: stamped with their year, with no write time, as they came.
  EXPECT_EQ(dir_.readFile("training-2026.log"),
            withStampedDays("", {{10, {3, 30, 6, 150}}, {244, {6, 70, 1, 152}}}, 2026, began));
  EXPECT_EQ(runPklog(dir_.path(), {"show", "--all-years"}).out,
            "date        day  miles  time  feel  weight\n"
            "2026-01-10   10      3    30     6     150\n"
            "2026-09-01  244      6    70     1     152\n"
            "2026-10-27  300      8    70     6     148\n"
            "2027-01-10   10      4    35     5     147\n"
            "2027-09-01  244      4     0     0       0\n");
}

// An archive that is the log itself, through a link or a hard link: an entry that would move
// 2025's values there would wait on its own record lock. The diary, add and import refuse it,
// naming the archive; check reports it. Locks are tried, not waited for, so that today's fault
// shows as a failure rather than a hang; pklog runs under timeout for the same reason.
TEST_F(PklogYears, AnArchiveThatIsTheLogItselfIsRefused) {
  const std::string log = withStampedDays("", {{74, {3, 30, 6, 150}}}, 2025);
  SystemCalls calls = realSystemCalls();
  calls.lock = [](int fd, int command, struct flock* range) {
    return ::fcntl(fd, command == F_OFD_SETLKW ? F_OFD_SETLK : command, range);
  };
  const std::string refused =
      "training-2025.log: is the log itself (a link or a hard link to it), not an archive; "
      "remove it";
  for (const bool hard : {false, true}) {
    SCOPED_TRACE(hard ? "a hard link" : "a symbolic link");
    ::remove(dir_.file("training-2025.log").c_str());
    dir_.writeFile("training.log", log);
    ASSERT_EQ(hard ? ::link("training.log", dir_.file("training-2025.log").c_str())
                   : ::symlink("training.log", dir_.file("training-2025.log").c_str()),
              0);
    EXPECT_EQ(diaryEnters({2026, 12, 24}, "3/15", {5, 40, 7, 160}, calls),
              (Raised{75, site::kLogArchiveIsLog}));
    const auto pklog = [&](std::vector<std::string> args, std::optional<std::string> input) {
      args.insert(args.begin(), {"10", PKLOG_BINARY});
      return runProgram("/usr/bin/timeout", args,
                        RunOptions{dir_.path(), std::move(input), {}, std::nullopt});
    };
    const RunResult added = pklog({"add", "2026-03-15", "--miles", "5"}, std::nullopt);
    EXPECT_EQ(added.status, 1);
    EXPECT_EQ(added.err, "pklog: " + refused +
                             " (the archive of 2025's values: nothing was written to "
                             "training.log)\n");
    const RunResult imported = pklog({"import", "-"}, "date,miles\n2026-03-15,5\n");
    EXPECT_EQ(imported.status, 1);
    EXPECT_EQ(imported.err, "pklog: " + refused + "\n");
    EXPECT_EQ(dir_.readFile("training.log"), log);
    const RunResult checked = pklog({"check"}, std::nullopt);
    EXPECT_EQ(checked.status, 1);
    EXPECT_EQ(checked.out,
              "training.log: 9472 bytes, 74 records, 1 written\n" + refused + "\n1 problem\n");
  }
}

// 2025's archive holds at day 74 a record stamped 2024 (as another program may leave it) when the
// log's 2025 values there move into it: the 2024 record moves to its own archive first. Where
// that archive holds other values of 2024 at the day, nothing is written over: the entry is
// refused, by the diary (error 51 at 317) and by pklog.
TEST_F(PklogYears, ArchivingADayKeepsAThirdYearsRecordThere) {
  const std::string log = withStampedDays("", {{74, {3, 30, 6, 150}}}, 2025);
  const std::string stray = withStampedDays("", {{74, {2, 20, 5, 140}}}, 2024);
  const std::string other = withStampedDays("", {{74, {1, 10, 4, 130}}}, 2024);
  for (const bool diary : {true, false}) {
    SCOPED_TRACE(diary ? "the diary" : "pklog add");
    const auto enter = [&] {
      if (diary) return diaryEnters({2026, 12, 24}, "3/15", {5, 40, 7, 160}).first;
      return runPklog(dir_.path(), {"add", "2026-03-15", "--miles", "5"}).status;
    };
    dir_.writeFile("training.log", log);
    dir_.writeFile("training-2025.log", stray);
    ::remove(dir_.file("training-2024.log").c_str());
    EXPECT_EQ(enter(), 0);
    EXPECT_EQ(recordIn(dir_.readFile("training-2025.log"), 74), recordIn(log, 74));
    EXPECT_EQ(dir_.readFile("training-2024.log"), stray);

    dir_.writeFile("training.log", log);
    dir_.writeFile("training-2025.log", stray);
    dir_.writeFile("training-2024.log", other);
    EXPECT_EQ(enter(), diary ? 51 : 1);
    EXPECT_EQ(dir_.readFile("training.log"), log);
    EXPECT_EQ(dir_.readFile("training-2025.log"), stray);
    EXPECT_EQ(dir_.readFile("training-2024.log"), other);
  }
  EXPECT_EQ(runPklog(dir_.path(), {"add", "2026-03-15", "--miles", "5"}).err,
            "pklog: training-2024.log: record 74 holds other values of its year than another "
            "archive keeps there; pklog check tells more (the archive of 2024's values: nothing "
            "was written to training.log)\n");
}

// A day from before the last 365, its log record empty, goes to its year's archive: in the log
// the diary's charts would show it as this year's.
TEST_F(PklogYears, ADayBeforeTheLast365GoesToItsArchive) {
  const RunResult imported = runPklog(dir_.path(), {"import", "-"}, "date,miles\n2024-03-15,5\n");
  EXPECT_EQ(imported.status, 0) << imported.err;
  EXPECT_EQ(imported.out,
            "written: line 2, 2024-03-15 (day 74): miles 5, time 0, feel 0, weight 0 (in "
            "training-2024.log: a day before the last 365 is not kept in the log)\n"
            "1 written, 0 unchanged, 0 conflicts\n");
  EXPECT_EQ(recordIn(dir_.readFile("training.log"), 74), "");
  EXPECT_TRUE(
      logIs(dir_.readFile("training-2024.log"), withWrittenDays("", {{74, {5, 0, 0, 0}}}, 2024)));
}

// An archive that cannot be read (here a directory of its name) is named in the message, not the
// log, by every command that reads it; check names it among its problems and goes on.
TEST_F(PklogYears, AnArchivesProblemIsNamedAfterTheArchive) {
  dir_.writeFile("training.log", withStampedDays("", {{74, {3, 30, 6, 150}}}, 2026));
  ASSERT_EQ(::mkdir(dir_.file("training-2025.log").c_str(), 0755), 0);
  const std::vector<std::string> commands[] = {{"--year", "2025", "show"},
                                               {"export", "--all-years"},
                                               {"summary", "--all-years"},
                                               {"backup"},
                                               {"import", "-"}};
  for (const std::vector<std::string>& args : commands) {
    SCOPED_TRACE(args.front());
    const RunResult run = runPklog(dir_.path(), args, "date,miles\n2026-03-16,5\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "pklog: training-2025.log: is a directory\n");
  }
  const RunResult checked = runPklog(dir_.path(), {"check"});
  EXPECT_EQ(checked.status, 1);
  EXPECT_EQ(checked.out,
            "training.log: 9472 bytes, 74 records, 1 written\n"
            "training-2025.log: is a directory\n1 problem\n");
}

// A log whose day 74 holds 2025's values, the year's archive refused: by a full disk, or by a
// directory that may not be written. The diary and pklog both write nothing, and say so.
TEST_F(PklogYears, AnArchiveThatCannotBeWrittenLeavesTheLogUnchanged) {
  const std::string log = withStampedDays("", {{74, {3, 30, 6, 150}}}, 2025);
  dir_.writeFile("training.log", log);

  static int archiveFd = -1;
  static int failure = 0;
  SystemCalls calls = realSystemCalls();
  calls.openat = [](int directory, const char* path, int flags, mode_t mode) {
    const bool archive = std::string_view(path).find("training-2025") != std::string_view::npos;
    if (archive && (flags & O_CREAT) != 0 && failure == EACCES) {
      errno = EACCES;
      return -1;
    }
    const int fd = ::openat(directory, path, flags, mode);
    if (archive) archiveFd = fd;
    return fd;
  };
  calls.pwrite = [](int fd, const void* buffer, size_t size, off_t offset) -> ssize_t {
    if (fd == archiveFd && failure == ENOSPC) {
      errno = ENOSPC;
      return -1;
    }
    return ::pwrite(fd, buffer, size, offset);
  };
  const std::pair<int, Raised> cases[] = {{ENOSPC, {61, site::kLogArchive}},
                                          {EACCES, {75, site::kLogArchive}}};
  for (const auto& [errnoValue, raised] : cases) {
    SCOPED_TRACE(errnoValue);
    ::remove(dir_.file("training-2025.log").c_str());
    failure = errnoValue;
    EXPECT_EQ(diaryEnters({2026, 12, 24}, "3/15", {5, 40, 7, 160}, calls), raised);
    EXPECT_EQ(dir_.readFile("training.log"), log);
  }

  // pklog in a directory it may not write (as nobody when the tests run as root).
  ::remove(dir_.file("training-2025.log").c_str());
  ASSERT_EQ(chmod(dir_.file("training.log").c_str(), 0666), 0);
  ASSERT_EQ(chmod(dir_.path().c_str(), 0555), 0);
  RunOptions options{dir_.path(), std::nullopt, {}, std::nullopt};
  if (geteuid() == 0) options.user = 65534;
  const RunResult added = runProgram(PKLOG_BINARY, {"add", "2026-03-15", "--miles", "5"}, options);
  ASSERT_EQ(chmod(dir_.path().c_str(), 0755), 0);
  EXPECT_EQ(added.status, 1);
  EXPECT_EQ(added.err,
            "pklog: training-2025.log: Permission denied (the archive of 2025's values: nothing "
            "was written to training.log)\n");
  EXPECT_EQ(dir_.readFile("training.log"), log);
  EXPECT_FALSE(dir_.readFile("training-2025.log"));
}

}  // namespace
}  // namespace pk::test
