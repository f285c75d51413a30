// Conflict copies' names read strictly, so that no other file beside the log (a backup, an
// export whose name merely contains the mark) is ever taken for one, and found by one listing of
// the log's directory through the system-call table.
#include "log/conflict_copies.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>

#include "log/archive_name.hpp"
#include "log/new_file.hpp"
#include "log/system_calls.hpp"

namespace pk {

namespace {

constexpr std::string_view kMark = ".sync-conflict-";
// ".sync-conflict-" YYYYMMDD "-" HHMMSS "-" DEVICE
constexpr std::size_t kDeviceLength = 7;
constexpr std::size_t kMarkLength = kMark.size() + 8 + 1 + 6 + 1 + kDeviceLength;

// The number the digits of `text` make, or -1 where one is no digit.
int digitsValue(std::string_view text) {
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

bool isRealDate(std::string_view date) {
  const int year = digitsValue(date.substr(0, 4));
  const int month = digitsValue(date.substr(4, 2));
  const int day = digitsValue(date.substr(6, 2));
  if (year < 1 || month < 1 || month > 12 || day < 1) return false;
  static constexpr int kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return day <= kMonthDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

bool isRealTime(std::string_view time) {
  const int hour = digitsValue(time.substr(0, 2));
  const int minute = digitsValue(time.substr(2, 2));
  const int second = digitsValue(time.substr(4, 2));
  return hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second >= 0 && second < 60;
}

// A device id is written in base 32: capitals and the digits 2 to 7.
bool isDevice(std::string_view device) {
  return std::all_of(device.begin(), device.end(),
                     [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '2' && c <= '7'); });
}

// The parts of a mark that fills the whole of `mark`.
std::optional<ConflictName> markParts(std::string_view mark) {
  if (mark.size() != kMarkLength || !mark.starts_with(kMark)) return std::nullopt;
  const std::string_view when = mark.substr(kMark.size(), 15);
  const std::string_view device = mark.substr(kMark.size() + 16);
  if (when[8] != '-' || mark[kMark.size() + 15] != '-' || !isRealDate(when.substr(0, 8)) ||
      !isRealTime(when.substr(9)) || !isDevice(device)) {
    return std::nullopt;
  }
  return ConflictName{{}, std::string(when), std::string(device)};
}

bool isRegularFile(const std::string& path) {
  const SystemCalls& sys = systemCalls();
  struct stat status {};
  return retryInterrupted([&] {
           return sys.fstatat(AT_FDCWD, path.c_str(), &status, AT_SYMLINK_NOFOLLOW);
         }) == 0 &&
         S_ISREG(status.st_mode);
}

std::string_view baseName(std::string_view path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::optional<ConflictName> conflictNameOf(std::string_view fileName) {
  // The copy of a name without a dot ends in the mark; of any other, the mark comes before the
  // name's last dot, which then starts its extension.
  if (fileName.size() > kMarkLength) {
    const std::string_view original = fileName.substr(0, fileName.size() - kMarkLength);
    if (original.find('.') == std::string_view::npos) {
      if (auto parts = markParts(fileName.substr(original.size()))) {
        parts->original = original;
        return parts;
      }
    }
  }
  const std::size_t dot = fileName.find_last_of('.');
  if (dot == std::string_view::npos || dot < kMarkLength) return std::nullopt;
  auto parts = markParts(fileName.substr(dot - kMarkLength, kMarkLength));
  if (!parts) return std::nullopt;
  parts->original =
      std::string(fileName.substr(0, dot - kMarkLength)) + std::string(fileName.substr(dot));
  return parts;
}

std::vector<ConflictCopy> conflictCopiesOf(const std::string& logPath,
                                           const std::vector<std::string>& companions) {
  const std::string directory = directoryOf(logPath);
  std::vector<std::string> names = namesIn(directory);
  std::sort(names.begin(), names.end());
  // A path in the directory as the log's own path names it: "training.log" stays "training.log".
  const auto besideLog = [&](std::string_view name) {
    return logPath.find('/') == std::string::npos ? std::string(name)
                                                  : directory + "/" + std::string(name);
  };
  std::vector<ConflictCopy> copies;
  for (const std::string& name : names) {
    std::optional<ConflictName> parts = conflictNameOf(name);
    if (!parts) continue;
    ConflictCopy copy{besideLog(name), besideLog(parts->original), ConflictOf::kLog, 0, *parts};
    if (parts->original == baseName(logPath)) {
      copy.of = ConflictOf::kLog;
    } else if (const std::optional<int> year = archiveYearOf(logPath, parts->original)) {
      copy.of = ConflictOf::kArchive;
      copy.year = *year;
    } else if (std::any_of(companions.begin(), companions.end(), [&](const std::string& path) {
                 return baseName(path) == parts->original;
               })) {
      copy.of = ConflictOf::kCompanion;
    } else {
      continue;
    }
    if (isRegularFile(copy.path)) copies.push_back(std::move(copy));
  }
  return copies;
}

}  // namespace pk
