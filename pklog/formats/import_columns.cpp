// A row's fields to the record it names and the measures it gives, by pklog's date and number
// rules; a spreadsheet's decimal comma read as a point where the separator leaves it free.
#include "pklog/formats/import_columns.hpp"

#include <cstdio>

#include "pklog/basics/measure_text.hpp"
#include "pklog/basics/pklog_error.hpp"

namespace pk::pklog {

namespace {

// A record number from the day column: 1 to 32767, digits only.
std::optional<DayNumber> readDayNumber(std::string_view text) {
  // Five digits are enough for 32767 and keep the value at 99999 or less, so the sum below cannot
  // overflow. Leading zeros count towards the length: 00012 is 12, 000012 is refused.
  if (text.empty() || text.size() > 5) return std::nullopt;
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value < 1 || value > kLastRecord) return std::nullopt;
  return static_cast<DayNumber>(value);
}

}  // namespace

// The result is a view into the caller's text and must not outlive it. Text of blanks alone comes
// back empty; line breaks are kept.
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
    text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
    text.remove_suffix(1);
  return text;
}

// Only the given name is folded to lower case, so a capital in kColumnNames would never match. The
// index found is cast to Column, so the table must keep the enum's order.
std::optional<Column> columnNamed(std::string_view name) {
  name = trimmed(name);
  for (int c = 0; c < kColumnCount; ++c) {
    const std::string_view known = kColumnNames[c];
    if (name.size() != known.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < name.size() && same; ++i) {
      const char letter = name[i] >= 'A' && name[i] <= 'Z' ? char(name[i] - 'A' + 'a') : name[i];
      same = letter == known[i];
    }
    if (same) return static_cast<Column>(c);
  }
  return std::nullopt;
}

std::string quoted(std::string_view text) {
  // Long or unprintable field text is cut and shown with escapes, so that the message stays
  // one readable line.
  std::string shown;
  for (const char c : text.substr(0, 40)) {
    // As an unsigned byte, a UTF-8 letter's bytes stay above 0x20 even where char is signed, and
    // are shown unescaped.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F || c == '"' || c == '\\') {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      shown += escaped;
    } else {
      shown.push_back(c);
    }
  }
  if (text.size() > 40) shown += "...";
  return "\"" + shown + "\"";
}

// The row is stored as the last step, once its day, its measures and its record's uniqueness have
// been checked, so a refused row never reaches rows_.
void RowTable::add(const RowFields& fields) {
  const std::string where = name_ + ":" + std::to_string(fields.line);
  // An absent column and a blank one both read as empty. A cut field is an error only when it is
  // asked for.
  auto field = [&](Column c) -> std::string_view {
    if (!fields.text[c]) return {};
    const std::string_view text = trimmed(*fields.text[c]);
    if (fields.cut[c]) {
      dataError(where + ": field \"" + std::string(kColumnNames[c]) + "\": " + quoted(text) +
                ": longer than any date or number");
    }
    return text;
  };

  ImportRow row{fields.line, 0, {}, {}, {}, {}, 0};
  // A date wins over a day number: the day column is then not read at all, even if the two
  // disagree.
  if (const std::string_view date = field(kDate); !date.empty()) {
    std::string why;
    const std::optional<DateInput> input = readDate(date, rule_, why);
    if (!input) dataError(where + ": field \"date\": " + quoted(date) + ": " + why);
    row.day = input->day;
    row.year = input->year;
  } else if (const std::string_view day = field(kDay); !day.empty()) {
    const std::optional<DayNumber> number = readDayNumber(day);
    if (!number) {
      dataError(where + ": field \"day\": " + quoted(day) + ": not a record number 1 to 32767");
    }
    row.day = *number;
    row.year = rule_.yearOf(*number);
  } else {
    dataError(where + ": field \"date\": empty, and no day number either");
  }

  // Pointers to the members let one loop fill all four measures. Their order decides which of
  // several bad fields is reported.
  const std::pair<Column, std::optional<std::int16_t> ImportRow::*> measures[] = {
      {kMiles, &ImportRow::miles},
      {kTime, &ImportRow::time},
      {kFeel, &ImportRow::feel},
      {kWeight, &ImportRow::weight}};
  for (const auto& [column, member] : measures) {
    const std::string_view value = field(column);
    // A blank leaves the measure unset, which is not the same as 0.
    if (value.empty()) continue;
    std::string why;
    std::string text(value);
    // 152,5 as a spreadsheet of a comma-decimal locale writes it.
    if (const std::size_t comma = text.find(',');
        decimalComma_ && comma != std::string::npos &&
        text.find_first_of(",.", comma + 1) == text.npos && text.find('.') == text.npos) {
      // Only a lone comma with no point gets here: 152,5 becomes 152.5, while 1,234.5 and 1,2,3 go
      // to readMeasure unchanged.
      text[comma] = '.';
    }
    row.*member = readMeasure(text, why);
    // The message quotes the field as the file has it, not the copy with its comma replaced.
    if (!(row.*member)) {
      dataError(where + ": field \"" + std::string(kColumnNames[column]) + "\": " + quoted(value) +
                ": " + why);
    }
  }

  const auto [earlier, fresh] = lineOfDay_.emplace(std::make_pair(row.year, row.day), row.line);
  if (!fresh) {
    dataError(where + ": names record " + std::to_string(row.day) + ", as line " +
              std::to_string(earlier->second) + " does");
  }
  rows_.push_back(row);
}

}  // namespace pk::pklog
