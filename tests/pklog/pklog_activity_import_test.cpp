// pklog import of activities on real files: days summed from every activity of the local date,
// the same run counted once across imports and sources, a day changed by hand kept as a
// conflict, nothing written while any file is bad, and the record beside the log mended after
// an import killed between its two transactions.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>

#include "tests/pklog/pklog_run.hpp"
#include "tests/support/temp_dir.hpp"

namespace pk::test {
namespace {

const std::string kSamples = PKLOG_SAMPLES;

// A day's line as show prints it.
std::string shown(const char* date, int day, int miles, int time) {
  char line[80];
  std::snprintf(line, sizeof line, "%s %4d %6d %5d %5d %7d\n", date, day, miles, time, 0, 0);
  return line;
}

RunResult pklogIn(const TempDir& dir, std::vector<std::string> args, const char* tz = "UTC") {
  return runProgram(PKLOG_BINARY, args,
                    RunOptions{dir.path(), std::nullopt, {std::string("TZ=") + tz}, std::nullopt});
}

// Rows of a query on the record beside the log, each row's fields joined by "|".
std::vector<std::string> query(const TempDir& dir, const std::string& sql) {
  sqlite3* db = nullptr;
  std::vector<std::string> rows;
  if (sqlite3_open_v2(dir.file("training.activities.sqlite").c_str(), &db, SQLITE_OPEN_READONLY,
                      nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return {"(no record)"};
  }
  sqlite3_exec(
      db, sql.c_str(),
      [](void* out, int n, char** values, char**) {
        std::string row;
        for (int i = 0; i < n; ++i)
          row += std::string(i > 0 ? "|" : "") + (values[i] != nullptr ? values[i] : "NULL");
        static_cast<std::vector<std::string>*>(out)->push_back(row);
        return 0;
      },
      &rows, nullptr);
  sqlite3_close(db);
  return rows;
}

void execute(const TempDir& dir, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(dir.file("training.activities.sqlite").c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
}

// A watch maker's CSV of one activity: local time, clock time, distance in miles.
std::string watchCsv(const std::string& type, const std::string& date, const std::string& miles,
                     const std::string& time) {
  return "Activity Type,Date,Favorite,Title,Distance,Calories,Time\n" + type + "," + date +
         ",false,x," + miles + ",100," + time + "\n";
}

constexpr const char* kBulkHeader =
    "Activity ID,Activity Date,Activity Name,Activity Type,Elapsed Time,Distance,Filename,"
    "Elapsed Time,Moving Time,Distance\n";

// A morning run and an evening run, imported one after the other: the day is the sum of both,
// rounded once (2.4 + 2.4 miles is 5, 20:30 + 20:30 is 41 minutes; rounded apart, 4 and 40).
// Each import again changes nothing.
TEST(PklogActivityImport, TwoRunsOfADayInTwoGoes) {
  TempDir dir;
  dir.writeFile("am.csv", watchCsv("Running", "2026-07-02 07:00:00", "2.4", "00:20:30"));
  dir.writeFile("pm.csv", watchCsv("Running", "2026-07-02 19:00:00", "2.4", "00:20:30"));
  const char* tz = "Europe/Berlin";
  RunResult first = pklogIn(dir, {"import", "--distance-unit", "mi", "am.csv"}, tz);
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(first.out,
            "1 activity in 1 file: 1 new, 0 already imported\n"
            "written: 2026-07-02 (day 183): miles 2, time 20, feel 0, weight 0\n"
            "1 written, 0 unchanged, 0 conflicts\n");
  RunResult second = pklogIn(dir, {"import", "--distance-unit", "mi", "pm.csv"}, tz);
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_NE(second.out.find("written: 2026-07-02 (day 183): miles 5, time 41"), std::string::npos)
      << second.out;
  EXPECT_EQ(pklogIn(dir, {"show"}).out,
            "date        day  miles  time  feel  weight\n" + shown("2026-07-02", 183, 5, 41));
  for (const char* file : {"am.csv", "pm.csv"}) {
    const RunResult again = pklogIn(dir, {"import", "--distance-unit", "mi", file}, tz);
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.out,
              "1 activity in 1 file: 0 new, 1 already imported\n"
              "0 written, 0 unchanged, 0 conflicts\n");
  }
  // The record: both activities, with their UTC starts (Berlin is two hours ahead in July), and
  // the day marked written with what the log holds.
  EXPECT_EQ(query(dir, "SELECT start, sport, date, source FROM activities ORDER BY start_utc"),
            (std::vector<std::string>{"2026-07-02T05:00:00Z|run|2026-07-02|am.csv:2",
                                      "2026-07-02T17:00:00Z|run|2026-07-02|pm.csv:2"}));
  EXPECT_EQ(query(dir, "SELECT year, record, miles, time, written FROM days"),
            (std::vector<std::string>{"2026|183|5|41|1"}));
  // Rollback journal, and nothing left beside it once the command ends.
  EXPECT_EQ(query(dir, "PRAGMA journal_mode"), (std::vector<std::string>{"delete"}));
  EXPECT_FALSE(std::filesystem::exists(dir.file("training.activities.sqlite-journal")));
}

// The run of test.tcx (2012-12-26T21:29:53Z: 4689.24 m in 1992.78 s of laps) and the site's
// row for it two seconds later: counted once, whether the files come in one import or two.
TEST(PklogActivityImport, TheSameRunFromTwoSourcesCountsOnce) {
  const std::string csv = std::string(kBulkHeader) +
                          "7,\"Dec 26, 2012, 9:29:55 PM\",Run,Run,2000,2.91,,2000,1990,4689\n";
  {
    TempDir dir;
    std::filesystem::create_directory(dir.file("export"));
    std::filesystem::copy_file(kSamples + "/tcx/test.tcx", dir.file("export/run.tcx"));
    dir.writeFile("export/activities.csv", csv);
    const RunResult both = pklogIn(dir, {"--year", "2012", "import", "export"});
    ASSERT_EQ(both.status, 0) << both.err;
    EXPECT_EQ(both.out.substr(0, both.out.find('\n')),
              "2 activities in 2 files: 1 new, 0 already imported, 1 read twice");
    // The CSV comes first by name, so its numbers count: 4689 m is 2.91 miles, 1990 s 33 min.
    EXPECT_NE(both.out.find("2012-12-26 (day 360): miles 3, time 33"), std::string::npos)
        << both.out;
    EXPECT_EQ(query(dir, "SELECT count(*) FROM activities"), (std::vector<std::string>{"1"}));
  }
  TempDir dir;
  std::filesystem::copy_file(kSamples + "/tcx/test.tcx", dir.file("run.tcx"));
  dir.writeFile("activities.csv", csv);
  ASSERT_EQ(pklogIn(dir, {"--year", "2012", "import", "run.tcx"}).status, 0);
  const RunResult again = pklogIn(dir, {"--year", "2012", "import", "activities.csv"});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.out,
            "1 activity in 1 file: 0 new, 1 already imported\n"
            "0 written, 0 unchanged, 0 conflicts\n");
  // A ride at that moment is another activity.
  dir.writeFile("ride.csv",
                std::string(kBulkHeader) + "8,\"Dec 26, 2012, 9:29:55 PM\",R,Ride,1,1,,1,1,1000\n");
  const RunResult ride = pklogIn(dir, {"--year", "2012", "import", "ride.csv"});
  EXPECT_NE(ride.out.find("0 new, 0 already imported, 1 of another sport"), std::string::npos)
      << ride.out;
  const RunResult all = pklogIn(dir, {"--year", "2012", "import", "--sport", "all", "ride.csv"});
  EXPECT_NE(all.out.find("1 new, 0 already imported"), std::string::npos) << all.out;
}

// A run at 23:30 in New York is the next day in UTC; the site's CSV gives UTC, the day is local.
TEST(PklogActivityImport, ALateRunIsItsLocalDay) {
  const std::string csv = std::string(kBulkHeader) +
                          "1,\"Jul 3, 2026, 3:30:00 AM\",Late,Run,1900,5,,1900,1800,8046.72\n";
  for (const auto& [tz, date, day] :
       {std::tuple{"America/New_York", "2026-07-02", 183}, std::tuple{"UTC", "2026-07-03", 184}}) {
    SCOPED_TRACE(tz);
    TempDir dir;
    dir.writeFile("activities.csv", csv);
    const RunResult result = pklogIn(dir, {"import", "activities.csv"}, tz);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(pklogIn(dir, {"show"}).out,
              "date        day  miles  time  feel  weight\n" + shown(date, day, 5, 30));
  }
  // Elapsed time instead of moving time, kilometres instead of miles.
  TempDir dir;
  dir.writeFile("activities.csv", csv);
  ASSERT_EQ(pklogIn(dir, {"import", "--elapsed", "--log-unit", "km", "activities.csv"}).status, 0);
  EXPECT_EQ(pklogIn(dir, {"show"}).out,
            "date        day  miles  time  feel  weight\n" + shown("2026-07-03", 184, 8, 32));
}

// February 29th shares March 1st's record, as in the diary: its run is summed into that record,
// and the record of activities keeps each run's own date.
TEST(PklogActivityImport, February29thCountsTowardTheRecordItShares) {
  TempDir dir;
  dir.writeFile("a.csv",
                "Activity Type,Date,Distance,Time\n"
                "Running,2024-02-29 07:00:00,2.4,00:20:30\n"
                "Running,2024-03-01 07:00:00,2.4,00:20:30\n");
  const RunResult result = pklogIn(dir, {"import", "--distance-unit", "mi", "a.csv"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("written: 2024-03-01 (day 60): miles 5, time 41"), std::string::npos)
      << result.out;
  EXPECT_EQ(query(dir, "SELECT date, record FROM activities ORDER BY start_utc"),
            (std::vector<std::string>{"2024-02-29|60", "2024-03-01|60"}));
}

// A day's numbers changed by hand after an import are the user's: a later import for that day
// is a conflict and records nothing of it, unless --overwrite.
TEST(PklogActivityImport, ADayChangedByHandIsAConflict) {
  TempDir dir;
  dir.writeFile("am.csv", watchCsv("Running", "2026-07-02 07:00:00", "3", "00:30:00"));
  dir.writeFile("pm.csv", watchCsv("Running", "2026-07-02 19:00:00", "2", "00:20:00"));
  ASSERT_EQ(pklogIn(dir, {"import", "--distance-unit", "mi", "am.csv"}).status, 0);
  ASSERT_EQ(pklogIn(dir, {"add", "2026-07-02", "--miles", "4", "--feel", "7"}).status, 0);
  const RunResult conflict = pklogIn(dir, {"import", "--distance-unit", "mi", "pm.csv"});
  EXPECT_EQ(conflict.status, 3);
  EXPECT_NE(conflict.err.find("conflict: 2026-07-02 (day 183): the log holds miles 4, time 30"),
            std::string::npos)
      << conflict.err;
  EXPECT_EQ(query(dir, "SELECT count(*) FROM activities"), (std::vector<std::string>{"1"}));
  const RunResult overwrite =
      pklogIn(dir, {"import", "--overwrite", "--distance-unit", "mi", "pm.csv"});
  EXPECT_EQ(overwrite.status, 0) << overwrite.err;
  // The feel typed by hand stays.
  EXPECT_EQ(
      pklogIn(dir, {"show"}).out,
      "date        day  miles  time  feel  weight\n2026-07-02  183      5    50     7       0\n");
  // A day never imported before takes a run where it only fills what is 0.
  ASSERT_EQ(pklogIn(dir, {"add", "2026-07-05", "--weight", "150"}).status, 0);
  dir.writeFile("sun.csv", watchCsv("Running", "2026-07-05 08:00:00", "1", "00:10:00"));
  const RunResult sunday = pklogIn(dir, {"import", "--distance-unit", "mi", "sun.csv"});
  EXPECT_EQ(sunday.status, 0) << sunday.err;
  EXPECT_NE(sunday.out.find("written: 2026-07-05 (day 186): miles 1, time 10, feel 0, weight 150"),
            std::string::npos)
      << sunday.out;
}

// One bad file and nothing is written, not the log nor the record; --skip-bad names it and
// leaves it out. Links in a directory are not followed; other files are passed over.
TEST(PklogActivityImport, ABadFileStopsTheImportUnlessSkipped) {
  TempDir dir;
  std::filesystem::create_directory(dir.file("in"));
  std::filesystem::copy_file(kSamples + "/tcx/test.tcx", dir.file("in/a.tcx"));
  dir.writeFile("in/b.gpx", "<gpx><trk><trkseg><trkpt lat='1' lon='1'>");
  dir.writeFile("in/notes.txt", "my runs\n");
  std::filesystem::create_symlink(kSamples + "/tcx/sup_activity_1.tcx", dir.file("in/link.tcx"));
  const RunResult stopped = pklogIn(dir, {"--year", "2012", "import", "--sport", "all", "in"});
  EXPECT_EQ(stopped.status, 1);
  EXPECT_EQ(stopped.err.rfind("pklog: in/b.gpx: not XML", 0), 0u) << stopped.err;
  EXPECT_EQ(stopped.out, "");
  EXPECT_FALSE(std::filesystem::exists(dir.file("training.log")));
  EXPECT_FALSE(std::filesystem::exists(dir.file("training.activities.sqlite")));

  const RunResult dry =
      pklogIn(dir, {"--year", "2012", "import", "--dry-run", "--skip-bad", "--sport", "all", "in"});
  EXPECT_EQ(dry.status, 0) << dry.err;
  EXPECT_EQ(dry.out,
            "1 activity in 1 file: 1 new, 0 already imported; 1 damaged file skipped; 2 other "
            "files passed over\n"
            "to write: 2012-12-26 (day 360): miles 3, time 33, feel 0, weight 0\n"
            "1 to write, 0 unchanged, 0 conflicts (dry run: nothing written)\n");
  EXPECT_EQ(dry.err.rfind("pklog: skipped: in/b.gpx: not XML", 0), 0u) << dry.err;
  EXPECT_FALSE(std::filesystem::exists(dir.file("training.activities.sqlite")));
  EXPECT_EQ(pklogIn(dir, {"--year", "2012", "import", "--skip-bad", "in"}).status, 0);
  EXPECT_EQ(query(dir, "SELECT source FROM activities"),
            (std::vector<std::string>{"in/a.tcx, activity 1"}));
}

// FIT files as a watch's folder holds them, one gzipped as a site exports it: the run of
// 2013-02-06 (its session: 3.00 miles in 43:45 of timer time) and a walk, read by content.
TEST(PklogActivityImport, FitFilesGzippedOrNot) {
  TempDir dir;
  std::filesystem::create_directory(dir.file("watch"));
  std::filesystem::copy_file(kSamples + "/fit/2013-02-06-12-11-14.fit", dir.file("watch/a"));
  std::filesystem::copy_file(kSamples + "/fit/garmin-fenix-5-walk.fit", dir.file("watch/b.fit"));
  ASSERT_EQ(
      runProgram("/bin/gzip", {"watch/a"}, RunOptions{dir.path(), std::nullopt, {}, {}}).status, 0);
  const RunResult result = pklogIn(dir, {"import", "--sport", "run,walk", "watch"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out.substr(0, result.out.find('\n')),
            "2 activities in 2 files: 2 new, 0 already imported");
  EXPECT_NE(result.out.find("2013-02-06 (day 37): miles 3, time 44"), std::string::npos)
      << result.out;
  EXPECT_EQ(query(dir, "SELECT sport, source FROM activities ORDER BY start_utc"),
            (std::vector<std::string>{"run|watch/a.gz", "walk|watch/b.fit"}));
}

// Killed once the record holds the new activities and the day's mark "to write", before the log
// is written: the next import writes the day. Killed after the log's write but before the mark
// says so: the next import finds the log holding the day and only marks it.
TEST(PklogActivityImport, AnImportKilledMidwayIsMendedByTheNext) {
  TempDir dir;
  dir.writeFile("am.csv", watchCsv("Running", "2026-07-02 07:00:00", "3", "00:30:00"));
  const Started held = startProgram(PKLOG_BINARY, {"import", "--distance-unit", "mi", "am.csv"},
                                    heldAt(dir.path(), "lock"));
  int status = 0;
  ASSERT_EQ(waitpid(held.pid, &status, WUNTRACED), held.pid);
  ASSERT_TRUE(WIFSTOPPED(status));
  kill(held.pid, SIGKILL);
  finishProgram(held, std::nullopt);
  EXPECT_EQ(query(dir, "SELECT year, record, miles, time, written FROM days"),
            (std::vector<std::string>{"2026|183|3|30|0"}));
  const RunResult mend = pklogIn(dir, {"import", "--distance-unit", "mi", "am.csv"});
  EXPECT_EQ(mend.status, 0) << mend.err;
  EXPECT_NE(mend.out.find("0 new, 1 already imported"), std::string::npos) << mend.out;
  EXPECT_NE(mend.out.find("1 written"), std::string::npos) << mend.out;
  EXPECT_EQ(pklogIn(dir, {"show"}).out,
            "date        day  miles  time  feel  weight\n" + shown("2026-07-02", 183, 3, 30));
  EXPECT_EQ(query(dir, "SELECT written FROM days"), (std::vector<std::string>{"1"}));

  execute(dir, "UPDATE days SET written = 0, miles_before = 0, time_before = 0");
  const RunResult marked = pklogIn(dir, {"import", "--distance-unit", "mi", "am.csv"});
  EXPECT_EQ(marked.status, 0) << marked.err;
  EXPECT_NE(marked.out.find("0 written, 1 unchanged"), std::string::npos) << marked.out;
  EXPECT_EQ(query(dir, "SELECT written FROM days"), (std::vector<std::string>{"1"}));
}

// A bulk export's row names its activity's file beside the CSV: the file's numbers are taken
// where it is there (test.tcx: 4689.24 m in 1992.78 s of laps, 2.91 miles and 33 minutes), the
// row's where it is not; a name that leaves the folder, or a link on its way, stops the import.
TEST(PklogActivityImport, AFileNamedInASitesCsvStaysInItsFolder) {
  const auto csv = [](const std::string& file) {
    return std::string(kBulkHeader) + "7,\"Dec 26, 2012, 9:29:55 PM\",Run,Run,2400,4,\"" + file +
           "\",2400,2400,8046.72\n";
  };
  TempDir dir;
  std::filesystem::create_directories(dir.file("export/activities"));
  std::filesystem::copy_file(kSamples + "/tcx/test.tcx", dir.file("export/activities/7.tcx"));
  std::filesystem::copy_file(kSamples + "/tcx/test.tcx", dir.file("outside.tcx"));
  dir.writeFile("export/activities.csv", csv("activities/7.tcx"));
  const RunResult named =
      pklogIn(dir, {"--year", "2012", "import", "--dry-run", "export/activities.csv"});
  EXPECT_EQ(named.status, 0) << named.err;
  EXPECT_NE(named.out.find("2012-12-26 (day 360): miles 3, time 33"), std::string::npos)
      << named.out;
  // The whole folder: the file is met twice, through the CSV and by the walk, and counted once.
  const RunResult folder = pklogIn(dir, {"--year", "2012", "import", "--dry-run", "export"});
  EXPECT_NE(folder.out.find("2 activities in 2 files: 1 new, 0 already imported, 1 read twice"),
            std::string::npos)
      << folder.out;
  dir.writeFile("export/activities.csv", csv("activities/gone.fit.gz"));
  const RunResult gone =
      pklogIn(dir, {"--year", "2012", "import", "--dry-run", "export/activities.csv"});
  EXPECT_NE(gone.out.find("2012-12-26 (day 360): miles 5, time 40"), std::string::npos) << gone.out;

  std::filesystem::create_directory_symlink(dir.path(), dir.file("export/up"));
  const std::pair<std::string, std::string> refused[] = {
      {"../outside.tcx", "a path out of its folder, not followed"},
      {"activities/../../outside.tcx", "a path out of its folder, not followed"},
      {dir.file("outside.tcx"), "not a path inside its folder"},
      {"up/outside.tcx", "a symbolic link on the way, not followed"},
  };
  for (const auto& [file, why] : refused) {
    SCOPED_TRACE(file);
    dir.writeFile("export/activities.csv", csv(file));
    const RunResult result = pklogIn(dir, {"--year", "2012", "import", "export/activities.csv"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "pklog: export/activities.csv: \"" + file + "\": " + why + "\n");
    EXPECT_FALSE(std::filesystem::exists(dir.file("training.log")));
  }
}

TEST(PklogActivityImport, ListsAndRefusals) {
  TempDir dir;
  dir.writeFile("a.csv",
                "Activity Type,Date,Distance,Time\n"
                "Running,2026-07-01 07:00:00,3.1,00:30:00\n"
                "Walking,2026-07-02 07:00:00,1,00:20:00\n"
                "Running,2026-07-03 07:00:00,--,01:00:00\n");
  const RunResult noUnit = pklogIn(dir, {"import", "a.csv"});
  EXPECT_EQ(noUnit.status, 2);
  EXPECT_EQ(noUnit.err,
            "pklog: a.csv: its distances name no unit; give --distance-unit km or mi\n");
  const RunResult badSport = pklogIn(dir, {"import", "--sport", "run,skate", "a.csv"});
  EXPECT_EQ(badSport.status, 2);
  EXPECT_NE(badSport.err.find("--sport \"skate\""), std::string::npos) << badSport.err;

  // Nothing of the sports asked for: no log and no record made.
  const RunResult rides =
      pklogIn(dir, {"import", "--sport", "ride", "--distance-unit", "mi", "a.csv"});
  EXPECT_EQ(rides.out.substr(0, rides.out.find('\n')),
            "3 activities in 1 file: 0 new, 0 already imported, 3 of other sports");
  EXPECT_FALSE(std::filesystem::exists(dir.file("training.activities.sqlite")));
  EXPECT_FALSE(std::filesystem::exists(dir.file("training.log")));
  const RunResult walks =
      pklogIn(dir, {"import", "--sport", "run,walk", "--distance-unit", "mi", "a.csv"});
  ASSERT_EQ(walks.status, 0) << walks.err;
  EXPECT_EQ(pklogIn(dir, {"activities", "--from", "2026-07-02"}).out,
            "date        start  sport  miles  moving   elapsed  source\n"
            "2026-07-02  07:00  walk    1.00  0:20:00   0:20:00  a.csv:3\n"
            "2026-07-03  07:00  run        -  1:00:00   1:00:00  a.csv:4\n");
  // A watch whose clock ran ahead: a day still to come is refused, as any import's, unless forced.
  dir.writeFile("ahead.csv", watchCsv("Running", "2099-01-05 07:00:00", "3", "00:30:00"));
  const RunResult ahead = pklogIn(dir, {"import", "--distance-unit", "mi", "ahead.csv"});
  EXPECT_EQ(ahead.status, 1);
  EXPECT_EQ(ahead.err,
            "pklog: ahead.csv:2: 2099-01-05 (day 5) is after today (--force writes it "
            "all the same)\n");
  EXPECT_EQ(
      pklogIn(dir, {"import", "--dry-run", "--force", "--distance-unit", "mi", "ahead.csv"}).status,
      0);
  // The record is never opened through a link, which could lead anywhere.
  TempDir linked;
  std::filesystem::create_symlink(dir.file("training.activities.sqlite"),
                                  linked.file("training.activities.sqlite"));
  linked.writeFile("a.csv", watchCsv("Running", "2026-07-01 07:00:00", "3.1", "00:30:00"));
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"import", "--distance-unit", "mi", "a.csv"},
        std::vector<std::string>{"activities"}}) {
    const RunResult refused = pklogIn(linked, args);
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err,
              "pklog: training.activities.sqlite: a symbolic link; the record of activities is "
              "never opened through one\n");
    EXPECT_EQ(refused.out, "");
  }
  EXPECT_FALSE(std::filesystem::exists(linked.file("training.log")));
  TempDir empty;
  EXPECT_EQ(pklogIn(empty, {"activities"}).out,
            "date        start  sport  miles  moving   elapsed  source\n");
}

}  // namespace
}  // namespace pk::test
