// Aligned columns: each as wide as its widest entry or its heading; the days' table in them.
#include "pklog/days/day_table.hpp"

#include <algorithm>

namespace pk::pklog {

std::string dateField(const LogDay& day) {
  return day.date ? isoText(*day.date) : std::string();
}

std::string alignedColumns(const std::vector<std::vector<std::string>>& rows,
                           std::size_t firstWidth) {
  std::vector<std::size_t> widths;
  for (const std::vector<std::string>& row : rows) {
    widths.resize(std::max(widths.size(), row.size()));
    for (std::size_t c = 0; c < row.size(); ++c)
      widths[c] = std::max(widths[c], row[c].size());
  }
  if (!widths.empty()) widths[0] = std::max(widths[0], firstWidth);
  std::string table;
  for (const std::vector<std::string>& row : rows) {
    for (std::size_t c = 0; c < row.size(); ++c) {
      if (c == 0) {
        table.append(row[0]).append(widths[0] - row[0].size(), ' ');
      } else {
        table.append(2 + widths[c] - row[c].size(), ' ').append(row[c]);
      }
    }
    table.push_back('\n');
  }
  return table;
}

std::string dayTable(const std::vector<LogDay>& days) {
  std::vector<std::vector<std::string>> rows{{"date", "day", "miles", "time", "feel", "weight"}};
  for (const LogDay& day : days) {
    rows.push_back({dateField(day), std::to_string(day.day), std::to_string(day.record.miles),
                    std::to_string(day.record.time), std::to_string(day.record.feel),
                    std::to_string(day.record.weight)});
  }
  // The date is the one column that reads from the left; it is 10 wide whenever a date shows.
  return alignedColumns(rows, 10);
}

}  // namespace pk::pklog
