// Aligned columns: each as wide as its widest entry or its heading.
#include "pklog/day_table.hpp"

#include <algorithm>
#include <array>

namespace pk::pklog {

std::string dateField(const LogDay& day) {
  return day.date ? isoText(*day.date) : std::string();
}

std::string dayTable(const std::vector<LogDay>& days) {
  using Row = std::array<std::string, 6>;
  std::vector<Row> rows{{"date", "day", "miles", "time", "feel", "weight"}};
  for (const LogDay& day : days) {
    rows.push_back({dateField(day), std::to_string(day.day), std::to_string(day.record.miles),
                    std::to_string(day.record.time), std::to_string(day.record.feel),
                    std::to_string(day.record.weight)});
  }
  std::array<std::size_t, 6> widths{};
  for (const Row& row : rows)
    for (std::size_t c = 0; c < row.size(); ++c)
      widths[c] = std::max(widths[c], row[c].size());
  // The date is the one column that reads from the left; it is 10 wide whenever a date shows.
  widths[0] = std::max<std::size_t>(widths[0], 10);

  std::string table;
  for (const Row& row : rows) {
    std::string line = row[0] + std::string(widths[0] - row[0].size(), ' ');
    for (std::size_t c = 1; c < row.size(); ++c) {
      line.append(2 + widths[c] - row[c].size(), ' ');
      line.append(row[c]);
    }
    table.append(line);
    table.push_back('\n');
  }
  return table;
}

}  // namespace pk::pklog
