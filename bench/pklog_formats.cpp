// The files and the python3 programs that match pklog's work: an import checks every row and
// folds it into a table by day (python: csv.reader, int() on each measure, a dict by day); an
// export turns every record into a row (python: struct.iter_unpack and csv.writer). Whole
// processes are timed, start-up included, as a user meets them.
#include "bench/pklog_formats.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <vector>

#include "bench/statistics.hpp"
#include "tests/support/log_bytes.hpp"

extern char** environ;

namespace pk {

namespace {

constexpr const char* kPythonImport = R"(
import csv, sys
csv.field_size_limit(sys.maxsize)
with open(sys.argv[1], newline='') as f:
    rows = csv.reader(f)
    header = [name.strip() for name in next(rows)]
    at = {name: i for i, name in enumerate(header)}
    days = {}
    for row in rows:
        day = int(row[at['day']])
        if day in days:
            sys.exit('twice: ' + str(day))
        days[day] = [int(row[at[m]]) for m in ('miles', 'time', 'feel', 'weight') if m in at]
print(len(days), 'to write')
)";

constexpr const char* kPythonExport = R"(
import csv, struct, sys
with open(sys.argv[1], 'rb') as f:
    data = f.read()
with open(sys.argv[2], 'w', newline='') as out:
    w = csv.writer(out, lineterminator='\n')
    w.writerow(['date', 'day', 'miles', 'time', 'feel', 'weight'])
    for n, (miles, weight, time, feel) in enumerate(struct.iter_unpack('<4h120x', data), 1):
        w.writerow(['', n, miles, time, feel, weight])
)";

// The wall time of one run in milliseconds, or a negative value when it did not exit 0.
double timedRun(const std::vector<std::string>& args, const std::string& directory) {
  std::vector<char*> argv;
  for (const std::string& arg : args)
    argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  const auto end = std::chrono::steady_clock::now();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return std::chrono::duration<double, std::milli>(end - start).count();
}

void writeFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

struct Case {
  std::string what;
  std::vector<std::string> pklog;
  std::vector<std::string> python;
};

}  // namespace

std::vector<FormatTiming> timePklogFormats(const std::string& pklog, const std::string& directory,
                                           int runs) {
  // Every record a log can hold, one short row each.
  std::string shortRows = "date,day,miles,time,feel,weight\n";
  std::string log;
  for (int day = 1; day <= 32767; ++day) {
    shortRows.append(",").append(std::to_string(day)).append(",");
    shortRows.append(std::to_string(day % 50)).append(",40,7,160\n");
    log += test::recordBytes(test::LogFields{day % 50, 160, 40, 7});
  }
  // 100 rows with a note of 160 KB each, 16 MB in all.
  std::string longRows = "date,day,miles,notes\n";
  for (int day = 1; day <= 100; ++day) {
    longRows.append(",").append(std::to_string(day)).append(",5,\"");
    longRows.append(160000, 'n').append("\"\n");
  }
  writeFile(directory + "/short.csv", shortRows);
  writeFile(directory + "/long.csv", longRows);
  writeFile(directory + "/training.log", log);
  writeFile(directory + "/import.py", kPythonImport);
  writeFile(directory + "/export.py", kPythonExport);

  // The imports plan against a log that does not exist yet, an empty one: every row is to write.
  const Case cases[] = {
      {"import, 32,767 short rows (" + std::to_string(shortRows.size() / 1024) + " KiB)",
       {pklog, "-f", "fresh.log", "import", "--dry-run", "short.csv"},
       {"/usr/bin/python3", "import.py", "short.csv"}},
      {"import, 100 rows of 160 KB (" + std::to_string(longRows.size() >> 20) + " MiB)",
       {pklog, "-f", "fresh.log", "import", "--dry-run", "long.csv"},
       {"/usr/bin/python3", "import.py", "long.csv"}},
      {"export, 32,767 records as short rows",
       {pklog, "export", "--all", "-o", "out.csv"},
       {"/usr/bin/python3", "export.py", "training.log", "out.csv"}},
  };
  std::vector<FormatTiming> timings;
  for (const Case& c : cases) {
    FormatTiming timing{c.what, 0, 0, true};
    std::vector<double> ours, theirs;
    for (int i = 0; i < runs; ++i) {
      const double a = timedRun(c.pklog, directory);
      const double b = timedRun(c.python, directory);
      timing.ok = timing.ok && a >= 0 && b >= 0;
      ours.push_back(a);
      theirs.push_back(b);
    }
    timing.pklogMs = median(ours);
    timing.pythonMs = median(theirs);
    timings.push_back(timing);
  }
  return timings;
}

}  // namespace pk
