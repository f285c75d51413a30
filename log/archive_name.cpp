// Archive names, built and recognised from the same split of the log's name into directory, stem
// and extension.
#include "log/archive_name.hpp"

#include <cstdio>

namespace pk {

namespace {

struct NameParts {
  std::string_view directory;  // with its trailing "/", or empty
  std::string_view stem;
  std::string_view extension;  // with its ".", or empty
};

NameParts partsOf(std::string_view path) {
  const std::size_t slash = path.find_last_of('/');
  const std::size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
  const std::string_view name = path.substr(nameStart);
  const std::size_t dot = name.find_last_of('.');
  // A leading dot starts a hidden name, not an extension.
  const std::size_t stemEnd = dot == std::string_view::npos || dot == 0 ? name.size() : dot;
  return {path.substr(0, nameStart), name.substr(0, stemEnd), name.substr(stemEnd)};
}

constexpr std::size_t kYearDigits = 4;

}  // namespace

std::string archivePath(std::string_view logPath, int year) {
  const NameParts parts = partsOf(logPath);
  char digits[16];
  std::snprintf(digits, sizeof digits, "-%04d", year);
  std::string path;
  path.append(parts.directory).append(parts.stem).append(digits).append(parts.extension);
  return path;
}

std::optional<int> archiveYearOf(std::string_view logPath, std::string_view fileName) {
  const NameParts parts = partsOf(logPath);
  const std::size_t length = parts.stem.size() + 1 + kYearDigits + parts.extension.size();
  if (fileName.size() != length || !fileName.starts_with(parts.stem) ||
      !fileName.ends_with(parts.extension) || fileName[parts.stem.size()] != '-') {
    return std::nullopt;
  }
  int year = 0;
  for (const char c : fileName.substr(parts.stem.size() + 1, kYearDigits)) {
    if (c < '0' || c > '9') return std::nullopt;
    year = year * 10 + (c - '0');
  }
  if (year < 1) return std::nullopt;
  return year;
}

bool isBackupName(std::string_view logPath, std::string_view fileName) {
  const NameParts parts = partsOf(logPath);
  if (!fileName.starts_with(parts.stem) || !fileName.ends_with(".log")) return false;
  std::string_view after = fileName.substr(parts.stem.size());
  after.remove_suffix(4);
  // "-" and `count` digits taken off the front of `rest`; any number of them for 0.
  auto digits = [](std::string_view& rest, std::size_t count) {
    std::size_t n = 1;
    while (n < rest.size() && rest[n] >= '0' && rest[n] <= '9' && (count == 0 || n <= count))
      ++n;
    if (rest.empty() || rest[0] != '-' || n == 1 || (count != 0 && n != count + 1)) return false;
    rest.remove_prefix(n);
    return true;
  };
  for (const bool archive : {false, true}) {
    std::string_view rest = after;
    if (archive && !digits(rest, kYearDigits)) continue;
    if (!digits(rest, 8) || !digits(rest, 6)) continue;
    // A second backup of the same second: "-2" and on.
    if (rest.empty() || (digits(rest, 0) && rest.empty())) return true;
  }
  return false;
}

}  // namespace pk
