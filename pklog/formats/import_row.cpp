// A row's measures laid over a record: given ones replace, missing ones keep the record's.
#include "pklog/formats/import_row.hpp"

namespace pk::pklog {

DayRecord withRow(const DayRecord& current, const ImportRow& row) {
  DayRecord record = current;
  if (row.miles) record.miles = *row.miles;
  if (row.time) record.time = *row.time;
  if (row.feel) record.feel = *row.feel;
  if (row.weight) record.weight = *row.weight;
  return record;
}

bool conflictsWith(const DayRecord& current, const ImportRow& row) {
  auto clashes = [](std::int16_t now, const std::optional<std::int16_t>& given) {
    return given && now != 0 && now != *given;
  };
  return clashes(current.miles, row.miles) || clashes(current.time, row.time) ||
         clashes(current.feel, row.feel) || clashes(current.weight, row.weight);
}

}  // namespace pk::pklog
