// Quoting for CSV: only where the separator, a quote, a line break, a blank record or a text that
// looks like a byte order mark needs it.
#include "pklog/formats/csv_writer.hpp"

namespace pk::pklog {

std::string csvField(std::string_view value, char separator) {
  // A field that starts like a byte order mark is quoted, or a reader would take it for one.
  const bool markLike = value.substr(0, 3) == "\xEF\xBB\xBF";
  const char special[] = {separator, '"', '\r', '\n', '\0'};
  if (!markLike && value.find_first_of(special) == std::string_view::npos) {
    return std::string(value);
  }
  std::string quoted = "\"";
  for (const char c : value) {
    if (c == '"') quoted.push_back('"');
    quoted.push_back(c);
  }
  quoted.push_back('"');
  return quoted;
}

std::string csvLine(const std::vector<std::string>& fields, char separator) {
  std::string line;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) line.push_back(separator);
    line.append(csvField(fields[i], separator));
  }
  // A record of one empty field would read back as a blank line, which the reader passes over.
  if (fields.size() == 1 && fields[0].empty()) line = "\"\"";
  line.push_back('\n');
  return line;
}

}  // namespace pk::pklog
