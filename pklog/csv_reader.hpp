// Comma-separated text (RFC 4180) to records of fields: quoted fields with doubled quotes, line
// breaks inside quotes, CRLF or LF line ends, a UTF-8 byte order mark at the start. Blank lines
// are passed over. Bytes are taken as they are: no encoding is checked.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace pk::pklog {

struct CsvRecord {
  std::size_t line;  // where the record starts, counted from 1
  std::vector<std::string> fields;
};

// Thrown for text that is not CSV; `line` is where the fault is.
struct CsvError {
  std::size_t line;
  std::string message;
};

std::vector<CsvRecord> readCsv(std::string_view text);

}  // namespace pk::pklog
