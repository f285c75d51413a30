// Export formats. Dates and numbers never need quoting or escaping, so the writers stay plain.
#include "pklog/export_text.hpp"

#include "pklog/csv_writer.hpp"
#include "pklog/day_table.hpp"

namespace pk::pklog {

namespace {

// The shared pieces carry the quotes: `colon` closes a key's quote and `comma` opens the next
// one's. Unspaced, day 71 is thus added as ,"day":71 and, spaced, as , "day": 71.
std::string jsonObject(const LogDay& day, bool spaced) {
  const std::string colon = spaced ? "\": " : "\":";
  const std::string comma = spaced ? ", \"" : ",\"";
  std::string object = "{\"date" + colon + "\"" + dateField(day) + "\"";
  object += comma + "day" + colon + std::to_string(day.day);
  object += comma + "miles" + colon + std::to_string(day.record.miles);
  object += comma + "time" + colon + std::to_string(day.record.time);
  object += comma + "feel" + colon + std::to_string(day.record.feel);
  object += comma + "weight" + colon + std::to_string(day.record.weight);
  object += "}";
  return object;
}

}  // namespace

// The match is exact and case-sensitive: "CSV" gives nothing, and the caller has to deal with
// that.
std::optional<ExportFormat> exportFormatNamed(std::string_view name) {
  if (name == "csv") return ExportFormat::kCsv;
  if (name == "json") return ExportFormat::kJson;
  if (name == "ndjson") return ExportFormat::kNdjson;
  return std::nullopt;
}

std::string exportText(const std::vector<LogDay>& days, ExportFormat format) {
  std::string text;
  switch (format) {
    case ExportFormat::kCsv:
      // The header is written even when there are no days, and its order must match that of the
      // fields in the loop below.
      text = csvLine({"date", "day", "miles", "time", "feel", "weight"});
      for (const LogDay& day : days) {
        text += csvLine({dateField(day), std::to_string(day.day), std::to_string(day.record.miles),
                         std::to_string(day.record.time), std::to_string(day.record.feel),
                         std::to_string(day.record.weight)});
      }
      break;
    case ExportFormat::kJson:
      // An empty list is put on one line here; the code below would spread its brackets over two.
      if (days.empty()) return "[]\n";
      text = "[\n";
      for (std::size_t i = 0; i < days.size(); ++i) {
        // JSON allows no comma after the last element, so only an element with another after it
        // gets one.
        text += "  " + jsonObject(days[i], true) + (i + 1 < days.size() ? ",\n" : "\n");
      }
      text += "]\n";
      break;
    case ExportFormat::kNdjson:
      // Each object is a line of its own with no brackets around them, so no days give an empty
      // text.
      for (const LogDay& day : days)
        text += jsonObject(day, false) + "\n";
      break;
  }
  return text;
}

}  // namespace pk::pklog
