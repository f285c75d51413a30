// A site's CSV read with the CSV reader, only the columns that make an activity kept. The bulk
// export's header repeats names: its first "Distance" is in the account's unit and the second in
// metres, which is taken where it is there, so that such a file needs no unit from the user.
#include "pklog/formats/site_csv.hpp"

#include <array>
#include <cmath>

#include "pklog/basics/pklog_error.hpp"
#include "pklog/formats/activity_times.hpp"
#include "pklog/formats/csv_reader.hpp"
#include "pklog/formats/decimal_text.hpp"
#include "pklog/formats/import_columns.hpp"
#include "pklog/formats/sport_names.hpp"

namespace pk::pklog {

namespace {

constexpr double kMetresPerMile = 1609.344;
// A field the reader cuts at this length is refused in readSiteCsv when its column is a wanted
// one, file names and activity types included; a wanted text is never used in part.
constexpr std::size_t kKeptLimit = 256;

// The values index both Places and the texts of a row, and kFieldCount sizes those arrays, so it
// has to stay last. kFieldMetres, kFieldId and kFieldFile are placed only for the bulk export,
// kFieldTime only for the other layout.
enum Field {
  kFieldType,
  kFieldDate,
  kFieldDistance,
  kFieldMetres,
  kFieldMoving,
  kFieldElapsed,
  kFieldTime,
  kFieldId,
  kFieldFile,
  kFieldCount
};

using Places = std::array<std::optional<std::size_t>, kFieldCount>;

// Where the fields the layout reads stand, from the header's names in order.
struct Header {
  // Empty for a name the header lacks.
  Places places;
  // Counts every header field, unknown ones too, since each row is held to the same number of
  // fields.
  std::size_t width = 0;
};

// The first place stays: with "Elapsed Time" at index 5 and again at 15, 5 is kept.
void place(Places& places, Field field, std::size_t index) {
  if (!places[field]) places[field] = index;
}

// Names match exactly, case included, once the blanks around them are gone. Calls must come in
// header order, because which "Distance" is which depends on what was placed before it.
void placeName(Header& header, SiteLayout layout, std::string_view name, std::size_t index) {
  name = trimmed(name);
  if (name == "Activity Type") place(header.places, kFieldType, index);
  if (layout == SiteLayout::kBulkExport) {
    if (name == "Activity Date") place(header.places, kFieldDate, index);
    if (name == "Activity ID") place(header.places, kFieldId, index);
    if (name == "Filename") place(header.places, kFieldFile, index);
    if (name == "Distance") {
      // The first in the account's unit, the second in metres.
      if (header.places[kFieldDistance]) {
        place(header.places, kFieldMetres, index);
      } else {
        place(header.places, kFieldDistance, index);
      }
    }
    // The first "Elapsed Time" and the later one both hold seconds.
    if (name == "Elapsed Time") place(header.places, kFieldElapsed, index);
    if (name == "Moving Time") place(header.places, kFieldMoving, index);
  } else {
    if (name == "Date") place(header.places, kFieldDate, index);
    if (name == "Distance") place(header.places, kFieldDistance, index);
    if (name == "Time") place(header.places, kFieldTime, index);
    if (name == "Moving Time") place(header.places, kFieldMoving, index);
    if (name == "Elapsed Time") place(header.places, kFieldElapsed, index);
  }
}

// An index carries at most one field, as placeName gives a header name one meaning. An unplaced
// field is an empty optional, which equals no index, so an unknown column gives nullopt and its
// text is not asked for.
std::optional<Field> fieldAt(const Places& places, std::size_t index) {
  for (int f = 0; f < kFieldCount; ++f)
    if (places[f] == index) return static_cast<Field>(f);
  return std::nullopt;
}

// A blank field and "--" both mean that the site gave no value, so a measure stays unset instead
// of becoming 0.
bool none(std::string_view text) {
  text = trimmed(text);
  return text.empty() || text == "--";
}

// A number that may group its thousands with commas, as the sites write long distances.
std::optional<double> groupedNumber(std::string_view text) {
  // Every comma is dropped wherever it stands, so "12,345.6" is read as 12345.6; a comma is never
  // taken for a decimal point.
  std::string plain;
  for (const char c : trimmed(text))
    if (c != ',') plain += c;
  return decimalNumber(plain);
}

// Turns the texts of one row into an Activity. It keeps references to the name and the header, so
// both must outlive it, and the header must be complete before the first add.
class RowReader {
 public:
  RowReader(const std::string& name, SiteLayout layout, std::optional<DistanceUnit> unit,
            const Header& header)
      : name_(name), layout_(layout), unit_(unit), header_(header) {}

  void add(std::size_t line, const std::array<std::string, kFieldCount>& text,
           ActivityReading& reading) const {
    const std::string where = name_ + ":" + std::to_string(line);
    // A row without a date is only noted and the reading goes on; a date that is there but cannot
    // be read ends the import below.
    if (none(text[kFieldDate])) {
      reading.undated.push_back(where + ": no date: nothing written");
      return;
    }
    Activity activity;
    const std::string_view date = trimmed(text[kFieldDate]);
    const std::optional<std::int64_t> start =
        layout_ == SiteLayout::kBulkExport ? siteDateTime(date) : localDateTime(date);
    if (!start) {
      bad(where, layout_ == SiteLayout::kBulkExport ? "Activity Date" : "Date", text[kFieldDate],
          layout_ == SiteLayout::kBulkExport ? "not a date as Jul 2, 2023, 8:01:37 AM"
                                             : "not a date as 2020-03-02 15:05:08");
    }
    activity.startUtc = *start;
    // The name is kept as the file writes it, beside the sport found from it; both come from an
    // empty text when the header has no type column.
    activity.sportName = std::string(trimmed(text[kFieldType]));
    activity.sport = sportFromName(activity.sportName);
    if (header_.places[kFieldMetres] && !none(text[kFieldMetres])) {
      activity.metres = number(where, "Distance", text[kFieldMetres]);
    } else if (header_.places[kFieldDistance] && !none(text[kFieldDistance])) {
      activity.metres = number(where, "Distance", text[kFieldDistance]) *
                        (*unit_ == DistanceUnit::kMiles ? kMetresPerMile : 1000);
    }
    if (layout_ == SiteLayout::kBulkExport) {
      if (header_.places[kFieldMoving] && !none(text[kFieldMoving]))
        activity.movingSeconds = number(where, "Moving Time", text[kFieldMoving]);
      if (header_.places[kFieldElapsed] && !none(text[kFieldElapsed]))
        activity.elapsedSeconds = number(where, "Elapsed Time", text[kFieldElapsed]);
    } else {
      // Empty for a missing column or a blank field, an error for text that is no duration;
      // 00:36:26 gives 2186 seconds.
      const auto clock = [&](Field field, const char* column) -> std::optional<double> {
        if (!header_.places[field] || none(text[field])) return std::nullopt;
        const std::optional<double> seconds = clockDuration(trimmed(text[field]));
        if (!seconds) bad(where, column, text[field], "not a time as 00:36:26");
        return seconds;
      };
      const std::optional<double> time = clock(kFieldTime, "Time");
      activity.movingSeconds = clock(kFieldMoving, "Moving Time");
      activity.elapsedSeconds = clock(kFieldElapsed, "Elapsed Time");
      // "Time" stands in for whichever of the two is missing: with Time 00:36:26, no moving time
      // and Elapsed Time 00:40:00, moving is 2186 and elapsed 2400.
      if (!activity.movingSeconds) activity.movingSeconds = time;
      if (!activity.elapsedSeconds) activity.elapsedSeconds = time;
    }
    activity.source = where;
    if (header_.places[kFieldId] && !none(text[kFieldId]))
      activity.source += " (activity " + std::string(trimmed(text[kFieldId])) + ")";
    reading.activities.push_back(std::move(activity));
    // An empty string is pushed when the row names no file, so that namedFiles and activities keep
    // the same length and an index means the same row in both.
    reading.namedFiles.push_back(header_.places[kFieldFile] && !none(text[kFieldFile])
                                     ? std::string(trimmed(text[kFieldFile]))
                                     : std::string());
  }

 private:
  // Never returns, which is what lets callers dereference their optional right after the check.
  [[noreturn]] static void bad(const std::string& where, const char* column, std::string_view text,
                               const char* why) {
    dataError(where + ": field \"" + column + "\": " + quoted(text) + ": " + why);
  }

  static double number(const std::string& where, const char* column, std::string_view text) {
    const std::optional<double> value = groupedNumber(text);
    if (!value || *value < 0) bad(where, column, text, "not a number of 0 or more");
    return *value;
  }

  const std::string& name_;
  SiteLayout layout_;
  std::optional<DistanceUnit> unit_;
  const Header& header_;
};

}  // namespace

// Takes both names of a pair to settle a layout; one alone, or a line that is not CSV, gives
// nullopt. The names may stand in any order.
std::optional<SiteLayout> siteLayoutOf(std::string_view firstLine) {
  StringSource source(firstLine);
  CsvReader reader(source, ',', 64);
  bool type = false, id = false, activityDate = false, date = false;
  try {
    CsvField field{};
    while (reader.next(field, true)) {
      const std::string_view name = trimmed(field.text);
      type = type || name == "Activity Type";
      id = id || name == "Activity ID";
      activityDate = activityDate || name == "Activity Date";
      date = date || name == "Date";
      if (field.last) break;
    }
  } catch (const CsvError&) {
    return std::nullopt;
  }
  if (id && activityDate) return SiteLayout::kBulkExport;
  if (type && date) return SiteLayout::kWatchMaker;
  return std::nullopt;
}

// Reads the whole header first, then streams the rows, holding the texts of one row at a time. An
// error at any row leaves the caller without a reading, even for the rows before it.
ActivityReading readSiteCsv(TextSource& source, const std::string& name, SiteLayout layout,
                            std::optional<DistanceUnit> unit) {
  ActivityReading reading;
  CsvReader reader(source, ',', kKeptLimit);
  try {
    Header header;
    CsvField field{};
    if (!reader.next(field, true)) dataError(name + ": empty: no header line");
    for (;;) {
      placeName(header, layout, field.text, field.index);
      ++header.width;
      if (field.last) break;
      reader.next(field, true);
    }
    // Without this check every row would count as undated and the file would pass with no
    // activities.
    if (!header.places[kFieldDate]) dataError(name + ":1: the header names no date column");
    if (header.places[kFieldDistance] && !header.places[kFieldMetres] && !unit) {
      usageError(name + ": its distances name no unit; give --distance-unit km or mi");
    }
    const RowReader rows(name, layout, unit, header);
    std::array<std::string, kFieldCount> text;
    std::size_t line = 0;
    // Looked up one field ahead, because the reader must be told before it reads a field whether
    // to keep its text.
    std::optional<Field> column = fieldAt(header.places, 0);
    while (reader.next(field, column.has_value())) {
      if (field.index == 0) {
        line = field.line;
        for (std::string& t : text)
          t.clear();
      }
      if (column) {
        // Checked for wanted columns only, so a long description in an unknown column does no
        // harm.
        if (field.cut) dataError(name + ":" + std::to_string(line) + ": a field too long to read");
        text[*column] = std::string(field.text);
      }
      if (field.last) {
        // Indexes start at 0, so a last index of 11 means 12 fields. The check comes before add,
        // since a missing or extra separator would shift values into the wrong columns.
        if (field.index + 1 != header.width) {
          dataError(name + ":" + std::to_string(line) + ": " + std::to_string(field.index + 1) +
                    " fields, the header has " + std::to_string(header.width));
        }
        rows.add(line, text, reading);
      }
      // After the last field the next one read is the first of a new row, hence index 0.
      column = fieldAt(header.places, field.last ? 0 : field.index + 1);
    }
  } catch (const CsvError& error) {
    dataError(name + ":" + std::to_string(error.line) + ": not CSV: " + error.message);
  }
  return reading;
}

}  // namespace pk::pklog
