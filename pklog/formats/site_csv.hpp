// The activity sites' CSVs: an activity site's bulk export, activities.csv ("Activity ID",
// "Activity Date" in UTC as "Jul 2, 2023, 8:01:37 AM", "Activity Type", "Distance" in the
// account's unit and, further on, a second "Distance" in metres, "Elapsed Time" and "Moving
// Time" in seconds), and a watch maker's Activities.csv ("Activity Type", "Date" in local time
// as "2020-03-02 15:05:08", "Distance", "Time" as "00:36:26", "--" for none). Told apart by
// their headers; each row one activity.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "pklog/formats/activity_reading.hpp"
#include "pklog/formats/text_source.hpp"

namespace pk::pklog {

enum class SiteLayout { kBulkExport, kWatchMaker };

// The layout a CSV's first line names, if any.
std::optional<SiteLayout> siteLayoutOf(std::string_view firstLine);

enum class DistanceUnit { kKilometres, kMiles };

// The rows of a site's CSV. A distance in a unit the file does not say needs `unit`: without it,
// a PklogError of the command line that names --distance-unit. A row without a date is reported
// in `undated`; a row that cannot be read is a PklogError at its line.
ActivityReading readSiteCsv(TextSource& source, const std::string& name, SiteLayout layout,
                            std::optional<DistanceUnit> unit);

}  // namespace pk::pklog
