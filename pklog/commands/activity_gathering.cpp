// Each file read whole before the next, its kind told by its content; the files a site's CSV
// names opened only inside its folder.
#include "pklog/commands/activity_gathering.hpp"

#include <memory>

#include "log/new_file.hpp"
#include "pklog/basics/pklog_error.hpp"
#include "pklog/formats/contained_file.hpp"
#include "pklog/formats/directory_walk.hpp"
#include "pklog/formats/gzip_input.hpp"

namespace pk::pklog {

namespace {

// The file a site's CSV row names, inside the CSV's folder: its activities, or none when it is
// not there. A row's sport stands where the file names none (a GPX track without a type).
std::optional<ActivityReading> namedFile(const std::string& folder, const std::string& relative,
                                         const std::string& csv, const Activity& row,
                                         const ActivityReadOptions& read) {
  const int fd = openInside(folder, relative, csv);
  if (fd < 0) return std::nullopt;
  const std::string path = folder == "." ? relative : folder + "/" + relative;
  ActivityInput input(std::make_unique<InputFile>(fd, path, kActivityFileLimit), path);
  LookaheadSource ahead(input);
  const std::optional<ActivityFileKind> kind = activityKindOf(input, ahead);
  if (!kind || *kind == ActivityFileKind::kSiteCsv) {
    dataError(csv + ": \"" + relative + "\": not a FIT, TCX or GPX file");
  }
  ActivityReading reading = readActivityFile(ahead, *kind, path, read);
  for (Activity& activity : reading.activities) {
    if (activity.sportName.empty()) {
      activity.sport = row.sport;
      activity.sportName = row.sportName;
    }
  }
  return reading;
}

void readInto(Gathered& gathered, TextSource& source, ActivityFileKind kind,
              const std::string& name, const std::optional<std::string>& folder,
              const ImportOptions& options, const CommandContext& context) {
  const ActivityReadOptions read{options.activities.firstSport.value_or(Sport::Run),
                                 options.activities.distanceUnit};
  const auto skipped = [&](const PklogError& error) {
    if (!options.activities.skipBad || error.status != kDataStatus) throw error;
    ++gathered.skipped;
    context.err << "pklog: skipped: " << error.message << "\n";
  };
  ActivityReading reading;
  try {
    reading = readActivityFile(source, kind, name, read);
  } catch (const PklogError& error) {
    skipped(error);
    return;
  }
  const std::size_t file = gathered.files++;
  for (std::string& message : reading.undated)
    gathered.undated.push_back(std::move(message));
  for (std::size_t a = 0; a < reading.activities.size(); ++a) {
    // A site's export names each activity's file beside it: the watch's own numbers, read
    // there where it is, rather than the row's rounded ones.
    const std::string named = a < reading.namedFiles.size() ? reading.namedFiles[a] : "";
    std::optional<ActivityReading> fromFile;
    if (!named.empty() && folder) {
      try {
        fromFile = namedFile(*folder, named, name, reading.activities[a], read);
      } catch (const PklogError& error) {
        skipped(error);  // the row's own numbers stand for the damaged file
      }
    }
    if (!fromFile) {
      gathered.activities.push_back(std::move(reading.activities[a]));
      gathered.fileOf.push_back(file);
      continue;
    }
    for (Activity& activity : fromFile->activities) {
      gathered.activities.push_back(std::move(activity));
      gathered.fileOf.push_back(file);
    }
    for (std::string& message : fromFile->undated)
      gathered.undated.push_back(std::move(message));
  }
}

}  // namespace

Gathered gatherActivities(const CommandContext& context, const ImportOptions& options,
                          const std::optional<OpenedActivityFile>& given) {
  Gathered gathered;
  if (given) {
    const std::optional<std::string> folder =
        options.source == "-" ? std::nullopt
                              : std::optional<std::string>(directoryOf(options.source));
    readInto(gathered, given->source, given->kind, given->name, folder, options, context);
    return gathered;
  }
  const WalkCount count = walkDirectory(options.source, [&](int fd, const std::string& path) {
    std::optional<ActivityFileKind> kind;
    std::unique_ptr<ActivityInput> input;
    std::unique_ptr<LookaheadSource> ahead;
    try {
      input = std::make_unique<ActivityInput>(
          std::make_unique<InputFile>(fd, path, kActivityFileLimit), path);
      ahead = std::make_unique<LookaheadSource>(*input);
      kind = activityKindOf(*input, *ahead);
    } catch (const PklogError& error) {
      if (!options.activities.skipBad || error.status != kDataStatus) throw;
      ++gathered.skipped;
      context.err << "pklog: skipped: " << error.message << "\n";
      return;
    }
    if (!kind) {
      ++gathered.passedOver;
      return;
    }
    readInto(gathered, *ahead, *kind, path, directoryOf(path), options, context);
  });
  gathered.passedOver += count.passedOver;
  if (gathered.files == 0 && gathered.skipped == 0) {
    dataError(options.source + ": is a directory with no activity file in it");
  }
  return gathered;
}

}  // namespace pk::pklog
