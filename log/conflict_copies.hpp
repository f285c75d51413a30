// The copies a synced folder leaves when two machines changed one file between syncs: the losing
// version renamed beside the file as NAME.sync-conflict-YYYYMMDD-HHMMSS-DEVICE.EXT. Here alone
// are their names read, and those of the log, its archives and the files kept beside it found.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pk {

// What a conflict copy's name says.
struct ConflictName {
  std::string original;  // the name of the file it is a copy of
  std::string when;      // "YYYYMMDD-HHMMSS": the copying machine's clock, its own time zone
  // The first seven characters of a device id: the machine whose version replaced the copy's.
  std::string device;
};

// The parts of `fileName` (a name, without directory) when it is a conflict copy's: the file's
// name split before its last dot (one leading dot included, so a name without a dot keeps the
// mark at its end), the mark between, a real date and time, a device of seven characters of
// A-Z and 2-7. None for any other name.
std::optional<ConflictName> conflictNameOf(std::string_view fileName);

enum class ConflictOf { kLog, kArchive, kCompanion };

struct ConflictCopy {
  std::string path;      // the copy, in the log's directory
  std::string original;  // the path of the file it is a copy of
  ConflictOf of = ConflictOf::kLog;
  int year = 0;  // an archive's year
  ConflictName name;
};

// The conflict copies in the directory of the log at `logPath` of the log, of its archives and of
// `companions` (paths of files kept beside the log, such as the record of activities), in order
// of their names. Only regular files count: a link of that name is not followed. A LogFailure
// when the directory cannot be read.
std::vector<ConflictCopy> conflictCopiesOf(const std::string& logPath,
                                           const std::vector<std::string>& companions);

}  // namespace pk
