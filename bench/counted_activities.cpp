// pklog's import of a runner's five years of watch files: 2,000 FIT files (one in four gzipped,
// as activity sites export them), each an hour's run recorded a second at a time, imported into
// a log not yet there, its system calls and bytes counted and its time beside them; and a subset
// of 20 read in a dry run, its instructions against a small python3 reader of the same messages
// (python3-fitparse is not in Debian), which under callgrind would take too long on all 2,000.
#include <zlib.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "bench/counted_runs.hpp"
#include "bench/counted_scenarios.hpp"
#include "tests/pklog/fit_writer.hpp"

namespace pk {

namespace {

// The keys and texts below spell these sizes out ("activities.fit2000.bytes", "2,000 FIT files",
// "20 of them"), and the report looks ceilings up by key, so a new size needs new texts and
// matching entries in the ceilings file.
constexpr int kFiles = 2000;
constexpr int kSubset = 20;
// The session in runFile states the hour on its own (start + 3600 and 3'600'000 ms), so the two
// must change together.
constexpr int kRecords = 3600;                 // a record a second for an hour
constexpr std::uint32_t kFirst = 946'771'200;  // 2020-01-01T00:00:00Z in FIT's time (from 1989)

// What the reader has to do for the import: every record's definition and data passed over, the
// header's and the file's check values computed, each session's fields read.
constexpr const char* kPythonFit = R"(
import os, struct, sys

def crc16(data, crc=0):
    table = [0x0000, 0xCC01, 0xD801, 0x1400, 0xF001, 0x3C00, 0x2800, 0xE401,
             0xA001, 0x6C00, 0x7800, 0xB401, 0x5000, 0x9C01, 0x8801, 0x4400]
    for byte in data:
        tmp = table[crc & 0xF]
        crc = (crc >> 4) & 0x0FFF
        crc = crc ^ tmp ^ table[byte & 0xF]
        tmp = table[crc & 0xF]
        crc = (crc >> 4) & 0x0FFF
        crc = crc ^ tmp ^ table[(byte >> 4) & 0xF]
    return crc

def sessions(data):
    size = data[0]
    length = struct.unpack_from('<I', data, 4)[0]
    if data[8:12] != b'.FIT' or crc16(data[:size + length + 2]) != 0:
        raise ValueError('damaged')
    at, end, found, defs = size, size + length, [], {}
    while at < end:
        header = data[at]; at += 1
        if header & 0x80:
            local = (header >> 5) & 3
        elif header & 0x40:
            big = data[at + 1] == 1
            number = struct.unpack_from('>H' if big else '<H', data, at + 2)[0]
            count = data[at + 4]
            fields = [tuple(data[at + 5 + 3 * i: at + 8 + 3 * i]) for i in range(count)]
            at += 5 + 3 * count
            if header & 0x20:
                extra = data[at]; at += 1 + 3 * extra
                fields += [(255, data[at - 3 * extra + 3 * i + 1], 0) for i in range(extra)]
            defs[header & 0xF] = (number, big, fields)
            continue
        else:
            local = header & 0xF
        number, big, fields = defs[local]
        values = {}
        for field, width, kind in fields:
            if width == 4:
                values[field] = struct.unpack_from('>I' if big else '<I', data, at)[0]
            elif width == 1:
                values[field] = data[at]
            at += width
        if number == 18:
            found.append((values.get(5), values.get(2), values.get(9), values.get(8), values.get(7)))
    return found

total = 0
for name in sorted(os.listdir(sys.argv[1])):
    with open(os.path.join(sys.argv[1], name), 'rb') as f:
        total += len(sessions(f.read()))
print(total, 'sessions')
)";

// An hour's run on day `day`: its records (time, position, distance, heart rate) and a session.
std::string runFile(int day) {
  using test::FitField;
  // Each run starts at 07:00 on its day. The last day, 1999, still fits in 32 bits, at about 1.12
  // billion seconds.
  const std::uint32_t start = kFirst + static_cast<std::uint32_t>(day) * 86400 + 7 * 3600;
  test::FitWriter fit;
  // A definition gives the local number, the message's global number and a {field, width, base
  // type} for each field. Data carries no field numbers, so the values must follow in the order
  // defined.
  fit.define(0, 0, {{0, 1, 0x00}, {4, 4, 0x86}}).data(0, {4, start});
  fit.define(1, 20, {{253, 4, 0x86}, {0, 4, 0x85}, {1, 4, 0x85}, {5, 4, 0x86}, {3, 1, 0x02}});
  for (int s = 0; s < kRecords; ++s) {
    // Distance grows by 280 cm a second, so the last record, s = 3599, stands at 1,007,720 cm or
    // about 10 km. The heart rate cycles from 140 to 159.
    fit.data(1,
             {start + static_cast<std::uint32_t>(s), 600'000'000u + static_cast<unsigned>(s) * 50,
              100'000'000u + static_cast<unsigned>(s) * 30, static_cast<unsigned>(s) * 280,
              static_cast<unsigned>(140 + s % 20)});
  }
  // Message 18 is the session, the one message whose values the python3 reader keeps; it decodes
  // the rest only to pass over them.
  fit.define(2, 18,
             {{253, 4, 0x86},
              {2, 4, 0x86},
              {5, 1, 0x00},
              {6, 1, 0x00},
              {7, 4, 0x86},
              {8, 4, 0x86},
              {9, 4, 0x86}});
  const std::uint32_t timerMs = 3'480'000 + static_cast<std::uint32_t>(day % 7) * 60'000;
  // The distance is in centimetres and differs from day to day: day 499 gives 1,499,000, or 14.99
  // km, and day 500 is back at 10 km.
  fit.data(2, {start + 3600, start, 1, 0, 3'600'000, timerMs, 1'000'000u + day % 500 * 1000u});
  return fit.file();
}

void writeBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + path);
}

void writeGzip(const std::string& path, const std::string& bytes) {
  gzFile out = gzopen(path.c_str(), "wb6");
  // gzwrite returns 0 on an error, so empty input would count as a failure too. gzclose writes out
  // what zlib still holds, so a full disk may show only there.
  if (out == nullptr || gzwrite(out, bytes.data(), static_cast<unsigned>(bytes.size())) <= 0 ||
      gzclose(out) != Z_OK) {
    throw std::runtime_error("cannot write " + path);
  }
}

struct Times {
  double wall = 0;
  double cpu = 0;  // user and system
};

// One plain run, for the report's information beside the counts.
Times timesOf(const std::vector<std::string>& command, const std::string& directory) {
  const auto begin = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(directory.c_str()) != 0) _exit(127);
    // The report itself goes to standard output, so the command's own output must not land in its
    // table.
    std::freopen("/dev/null", "w", stdout);
    std::vector<char*> args;
    for (const std::string& a : command)
      args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // execv does not search PATH, so command[0] must be a path, and a relative one would be
    // resolved from `directory`. It returns only on failure; the 127 then makes the parent throw.
    execv(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  // wait4 gives the usage of this child alone, where getrusage for all children would add the
  // counted runs made earlier.
  wait4(pid, &status, 0, &usage);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error(command[0] + " failed in " + directory);
  }
  const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  return {std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count(),
          seconds(usage.ru_utime) + seconds(usage.ru_stime)};
}

// The bytes its reads of files under `directory` gave.
long long bytesRead(const std::vector<SystemCall>& calls, const std::string& directory) {
  long long bytes = 0;
  for (const SystemCall& call : calls) {
    // rfind from position 0 is a prefix test. Reads that failed or met the end of the file have a
    // result of 0 or less and add nothing.
    if (isRead(call) && call.path.rfind(directory, 0) == 0 && call.result > 0) bytes += call.result;
  }
  return bytes;
}

}  // namespace

std::vector<Count> countActivities(const std::string& pklog, const std::string& scratch) {
  // The working directory of the runs: fresh.log, none.log and fit.py are relative names resolved
  // here.
  const std::string root = scratch + "/watch";
  const std::string all = root + "/export";
  const std::string subset = root + "/subset";
  std::filesystem::create_directories(all);
  std::filesystem::create_directories(subset);
  long long plainBytes = 0;
  for (int day = 0; day < kFiles; ++day) {
    const std::string file = runFile(day);
    char name[32];
    std::snprintf(name, sizeof name, "/%04d.fit", day);
    // Days 3, 7, 11 and so on, 500 of the 2,000, are stored only as .fit.gz.
    if (day % 4 == 3) {
      writeGzip(all + name + ".gz", file);
    } else {
      writeBytes(all + name, file);
    }
    // The subset holds plain copies even of the days gzipped above, because the python3 reader
    // does not unpack and would raise "damaged" on a gzip file.
    if (day < kSubset) {
      writeBytes(subset + name, file);
      plainBytes += static_cast<long long>(file.size());
    }
  }
  writeBytes(root + "/fit.py", kPythonFit);

  std::vector<Count> counts;
  const std::vector<std::string> import = {pklog, "-f", "fresh.log", "import", all};
  const std::vector<SystemCall> calls = countCalls(import, root, scratch);
  // Sizes as they lie on disk, gzipped ones packed, since that is what the reads return. A target
  // of 1 time this sum leaves no room for reading the files twice.
  long long packed = 0;
  for (const auto& entry : std::filesystem::directory_iterator(all))
    packed += static_cast<long long>(entry.file_size());
  // The counted import has made its log and database; without their removal the timed run would
  // import into an existing log.
  for (const char* made : {"/fresh.log", "/fresh.activities.sqlite"})
    std::filesystem::remove(root + made);
  // Also clears entries whose names start with "fresh-", which the two fixed names above do not
  // cover.
  for (const auto& entry : std::filesystem::directory_iterator(root)) {
    if (entry.path().filename().string().rfind("fresh-", 0) == 0)
      std::filesystem::remove(entry.path());
  }
  const Times times = timesOf(import, root);
  char spent[160];
  std::snprintf(spent, sizeof spent, "%.2f s of processor time, %.2f s from start to end",
                times.cpu, times.wall);
  counts.push_back({"activities.fit2000.bytes",
                    "pklog import of 2,000 FIT files (an hour each, a quarter gzipped): bytes read "
                    "of the files",
                    static_cast<double>(bytesRead(calls, all)), static_cast<double>(packed),
                    "the files' size", Limit{Limit::kTimes, 1}, spent});
  // A reference of -1 prints as blank, and without a target only the ceiling judges this count.
  counts.push_back({"activities.fit2000.syscalls", "the same: system calls",
                    static_cast<double>(calls.size()), -1, "", std::nullopt,
                    byNameText(byName(calls))});

  // The instructions and the calls come from separate runs of the same command, since each tool
  // counts only one of them.
  const long long ours =
      countInstructions({pklog, "-f", "none.log", "import", "--dry-run", subset}, root, scratch);
  const long long python =
      countInstructions({countedTool("python3"), "fit.py", subset}, root, scratch);
  const std::vector<SystemCall> subsetCalls =
      countCalls({pklog, "-f", "none.log", "import", "--dry-run", subset}, root, scratch);
  // The target allows a tenth of the reader's instructions: 100 million if python3 took 1,000
  // million.
  counts.push_back({"activities.fit20.instructions",
                    "pklog import --dry-run of 20 of them, not gzipped: instructions",
                    static_cast<double>(ours), static_cast<double>(python),
                    "a python3 reader of the same messages", Limit{Limit::kTimes, 0.1}, ""});
  counts.push_back({"activities.fit20.bytes", "the same: bytes read of the files",
                    static_cast<double>(bytesRead(subsetCalls, subset)),
                    static_cast<double>(plainBytes), "the files' size", Limit{Limit::kTimes, 1},
                    ""});
  return counts;
}

}  // namespace pk
