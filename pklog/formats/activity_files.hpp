// Activity files told by their content, not their names: FIT by its header, XML (TCX or GPX)
// by its first tag, an activity site's CSV by its header (each gzipped or not, which the
// ActivityInput that reads them unpacks); and read into activities.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "pklog/formats/activity_reading.hpp"
#include "pklog/formats/gzip_input.hpp"
#include "pklog/formats/site_csv.hpp"
#include "pklog/formats/text_source.hpp"

namespace pk::pklog {

enum class ActivityFileKind { kFit, kXml, kSiteCsv };

// How far ahead of a file's start its kind is looked for.
inline constexpr std::size_t kKindLookahead = 1 << 16;

// From the file's first bytes, up to the end of its first line at least; none for any other
// file, such as a CSV of days.
std::optional<ActivityFileKind> activityKindOf(std::string_view start);

// The kind of what `input` holds, `ahead` reading `input` from its start: FIT's header is
// looked at first, then the first line, so that standard input is waited on for no more bytes
// than those.
std::optional<ActivityFileKind> activityKindOf(ActivityInput& input, LookaheadSource& ahead);

struct ActivityReadOptions {
  Sport untyped = Sport::Run;  // a GPX track's sport where it names none
  std::optional<DistanceUnit> distanceUnit;
};

// The activities of a file of that kind, read from the start of `source`.
ActivityReading readActivityFile(TextSource& source, ActivityFileKind kind, const std::string& name,
                                 const ActivityReadOptions& options);

}  // namespace pk::pklog
