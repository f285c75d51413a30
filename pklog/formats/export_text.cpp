// Export formats. Dates and numbers never need quoting or escaping, so the writers stay plain.
#include "pklog/formats/export_text.hpp"

#include "pklog/days/day_table.hpp"
#include "pklog/formats/csv_writer.hpp"

namespace pk::pklog {

namespace {

// A measure's text; an unrecorded one (0, when zeros are asked to read as unrecorded) is empty.
std::string measureText(std::int16_t value, bool emptyZeros) {
  // Empty stands for unrecorded in both outputs: CSV writes it as an empty field, and jsonObject
  // turns it into null.
  return value == 0 && emptyZeros ? std::string() : std::to_string(value);
}

std::string jsonObject(const LogDay& day, bool spaced, bool emptyZeros) {
  // Each piece carries the quotes around a key: colon closes the key before it and comma opens the
  // next. Spaced, a miles value of 3 comes out as , "miles": 3 and otherwise as ,"miles":3.
  const std::string colon = spaced ? "\": " : "\":";
  const std::string comma = spaced ? ", \"" : ",\"";
  auto measure = [&](std::int16_t value) {
    const std::string text = measureText(value, emptyZeros);
    return text.empty() ? std::string("null") : text;
  };
  std::string object = "{\"date" + colon + "\"" + dateField(day) + "\"";
  // The day number goes straight to text, so emptyZeros does not touch it.
  object += comma + "day" + colon + std::to_string(day.day);
  object += comma + "miles" + colon + measure(day.record.miles);
  object += comma + "time" + colon + measure(day.record.time);
  object += comma + "feel" + colon + measure(day.record.feel);
  object += comma + "weight" + colon + measure(day.record.weight);
  object += "}";
  return object;
}

}  // namespace

// Names match exactly, in lower case; for anything else the caller gets nullopt and decides what
// to do.
std::optional<ExportFormat> exportFormatNamed(std::string_view name) {
  if (name == "csv") return ExportFormat::kCsv;
  if (name == "json") return ExportFormat::kJson;
  if (name == "ndjson") return ExportFormat::kNdjson;
  return std::nullopt;
}

std::string exportText(const std::vector<LogDay>& days, const ExportStyle& style) {
  std::string text;
  const bool zeros = style.emptyZeros;
  switch (style.format) {
    case ExportFormat::kCsv:
      // The header is written even when there are no days. Its order must stay that of the row
      // built below, since nothing but position ties a value to its name.
      text = csvLine({"date", "day", "miles", "time", "feel", "weight"}, style.separator);
      for (const LogDay& day : days) {
        text +=
            csvLine({dateField(day), std::to_string(day.day), measureText(day.record.miles, zeros),
                     measureText(day.record.time, zeros), measureText(day.record.feel, zeros),
                     measureText(day.record.weight, zeros)},
                    style.separator);
      }
      break;
    case ExportFormat::kJson:
      // Without this, no days would give brackets on two lines, as the loop adds nothing between
      // them.
      if (days.empty()) return "[]\n";
      text = "[\n";
      for (std::size_t i = 0; i < days.size(); ++i) {
        // JSON allows no comma after the last element, so only the days before it get one.
        text += "  " + jsonObject(days[i], true, zeros) + (i + 1 < days.size() ? ",\n" : "\n");
      }
      text += "]\n";
      break;
    case ExportFormat::kNdjson:
      // One compact object a line, with no brackets or commas around them; no days give an empty
      // text.
      for (const LogDay& day : days)
        text += jsonObject(day, false, zeros) + "\n";
      break;
  }
  return text;
}

}  // namespace pk::pklog
