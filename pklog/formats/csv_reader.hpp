// Comma-separated text (RFC 4180) read a field at a time: quoted fields with doubled quotes, line
// breaks inside quotes, CRLF or LF line ends, a UTF-8 byte order mark at the start, and a
// separator other than the comma where a spreadsheet writes one. Blank lines are passed over.
// Bytes are taken as they are: no encoding is checked. Only the fields asked for are kept, each
// up to a limit, so that a record's length costs no memory.
#pragma once

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "pklog/formats/text_source.hpp"

namespace pk::pklog {

// Thrown for text that is not CSV; `line` is where the fault is.
struct CsvError {
  std::size_t line;
  std::string message;
};

struct CsvField {
  std::string_view text;  // empty unless kept; valid until the next field is read
  std::size_t index;      // its place in the record, from 0
  std::size_t line;       // where the record starts, counted from 1
  bool cut;               // kept, but longer than the limit: `text` is its start
  bool last;              // the record ends after it
};

class CsvReader {
 public:
  explicit CsvReader(TextSource& source, char separator = ',',
                     std::size_t keptLimit = std::numeric_limits<std::size_t>::max());

  // The first line's bytes (after a byte order mark, without its line end, up to `limit`), read
  // ahead and left to be read again: what a separator is told from.
  std::string_view firstLine(std::size_t limit);
  void setSeparator(char separator) { separator_ = separator; }

  // The next field, kept when `keep` says so; false at the end of the text.
  bool next(CsvField& field, bool keep);

 private:
  int peek(std::size_t ahead = 0);  // the byte `ahead` after the position, or -1 past the end
  bool atLineEnd();
  void skipLineEnd();
  void take(const char* bytes, std::size_t size, bool keep);
  void plainField(bool keep);
  void quotedField(bool keep);
  void start();
  [[noreturn]] void fail(std::size_t line, std::string message) const;

  TextSource& source_;
  char separator_;
  std::size_t keptLimit_;
  std::vector<char> buffer_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool ended_ = false;  // the source has nothing more
  bool started_ = false;
  bool atRecordStart_ = true;
  std::size_t index_ = 0;
  std::size_t line_ = 1;
  std::size_t recordLine_ = 1;
  std::string value_;
  bool cut_ = false;
};

// A whole text's records, every field kept.
struct CsvRecord {
  std::size_t line;  // where the record starts, counted from 1
  std::vector<std::string> fields;
};
std::vector<CsvRecord> readCsv(std::string_view text, char separator = ',');

}  // namespace pk::pklog
