// The CSV reader: one pass over the chunks, a field at a time, counting lines as it goes. Plain
// runs of bytes are scanned a chunk at a time, not a byte at a time through the refill check.
#include "pklog/formats/csv_reader.hpp"

#include <algorithm>
#include <cstring>

namespace pk::pklog {

namespace {

// Cuts delimited text into fields through a sliding buffer that peek refills from the source. Each
// call of next reads one field, plain or quoted, then uses up the separator or line end after it,
// so the position always rests on the start of a field or of a line. The scanners hand runs of
// bytes to take, which gathers them in one shared string that the next call clears. A separator
// told from firstLine has to be set before the first call of next.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::size_t kChunk = 1 << 16;

}  // namespace

CsvReader::CsvReader(TextSource& source, char separator, std::size_t keptLimit)
    : source_(source), separator_(separator), keptLimit_(keptLimit), buffer_(kChunk) {}

void CsvReader::fail(std::size_t line, std::string message) const {
  throw CsvError{line, std::move(message)};
}

// Any call may move or reallocate the buffer, so pointers into it go stale here; only pos_ still
// marks the place.
int CsvReader::peek(std::size_t ahead) {
  while (pos_ + ahead >= end_ && !ended_) {
    // Keep what is not read yet at the front and fill the rest.
    std::memmove(buffer_.data(), buffer_.data() + pos_, end_ - pos_);
    end_ -= pos_;
    pos_ = 0;
    // Leaves room for at least one byte, because a read into no room would return 0 and pass for
    // the end of the source.
    if (end_ + ahead >= buffer_.size()) buffer_.resize(end_ + ahead + kChunk);
    const std::size_t n = source_.read(buffer_.data() + end_, buffer_.size() - end_);
    if (n == 0) ended_ = true;
    end_ += n;
  }
  return pos_ + ahead < end_ ? static_cast<unsigned char>(buffer_[pos_ + ahead]) : -1;
}

void CsvReader::start() {
  started_ = true;
  bool mark = true;
  // Stops at the first byte that differs; a text shorter than the mark gives -1, which matches no
  // byte, so nothing is skipped.
  for (std::size_t i = 0; i < kByteOrderMark.size() && mark; ++i)
    mark = peek(i) == static_cast<unsigned char>(kByteOrderMark[i]);
  if (mark) pos_ += kByteOrderMark.size();
}

std::string_view CsvReader::firstLine(std::size_t limit) {
  if (!started_) start();
  std::size_t n = 0;
  while (n < limit) {
    const int c = peek(n);
    if (c < 0 || c == '\n' || c == '\r') break;
    ++n;
  }
  return {buffer_.data() + pos_, n};
}

bool CsvReader::atLineEnd() {
  const int c = peek();
  return c == '\n' || (c == '\r' && peek(1) == '\n');
}

// Call only when atLineEnd holds: a carriage return is then known to have its line feed, and both
// are passed as one line.
void CsvReader::skipLineEnd() {
  pos_ += peek() == '\r' ? 2 : 1;
  ++line_;
}

void CsvReader::take(const char* bytes, std::size_t size, bool keep) {
  if (!keep || size == 0) return;
  // Cannot wrap, as value_ never grows past the limit. With a limit of 5, "abc" then "defg" leaves
  // room for 2: "abcde" is kept and the field is marked cut.
  const std::size_t room = keptLimit_ - value_.size();
  if (size > room) {
    cut_ = true;
    size = room;
  }
  value_.append(bytes, size);
}

void CsvReader::plainField(bool keep) {
  for (;;) {
    if (peek() < 0) return;
    const char* begin = buffer_.data() + pos_;
    const char* stop = buffer_.data() + end_;
    const char* p = begin;
    while (p != stop && *p != separator_ && *p != '\n' && *p != '\r' && *p != '"')
      ++p;
    take(begin, static_cast<std::size_t>(p - begin), keep);
    pos_ += static_cast<std::size_t>(p - begin);
    // The chunk ran out in mid-field: go round again, and peek refills or reports the end.
    if (p == stop) continue;
    if (*p == '"') fail(line_, "a quote inside a field that does not start with one");
    if (*p == '\r' && peek(1) != '\n') {
      fail(line_, "a carriage return without a line feed outside quotes");
    }
    return;
  }
}

void CsvReader::quotedField(bool keep) {
  const std::size_t startLine = line_;
  ++pos_;
  for (;;) {
    // Reported at the line of the opening quote, since by now line_ has counted every line break
    // swallowed while looking for the close.
    if (peek() < 0) fail(startLine, "a quoted field that is never closed");
    const char* begin = buffer_.data() + pos_;
    const char* stop = buffer_.data() + end_;
    const char* p = begin;
    while (p != stop && *p != '"') {
      if (*p == '\n') ++line_;
      ++p;
    }
    take(begin, static_cast<std::size_t>(p - begin), keep);
    pos_ += static_cast<std::size_t>(p - begin);
    if (p == stop) continue;
    // Two quotes may straddle a chunk, so the second is asked of peek, after which p must not be
    // used. The field "a""b" gives a"b.
    if (peek(1) == '"') {  // a doubled quote is one quote of the field
      take("\"", 1, keep);
      pos_ += 2;
      continue;
    }
    ++pos_;
    break;
  }
  const int c = peek();
  if (c >= 0 && c != static_cast<unsigned char>(separator_) && !atLineEnd()) {
    fail(line_, "text after the closing quote of a field");
  }
}

bool CsvReader::next(CsvField& field, bool keep) {
  if (!started_) start();
  if (atRecordStart_) {
    while (peek() >= 0 && atLineEnd())  // blank lines
      skipLineEnd();
    // Tested only at a record's start: in "a," the text ends after a separator, and one more empty
    // field is still returned as the last.
    if (peek() < 0) return false;
    atRecordStart_ = false;
    recordLine_ = line_;
    index_ = 0;
  }
  value_.clear();
  cut_ = false;
  field.index = index_++;
  field.line = recordLine_;
  if (peek() == '"') {
    quotedField(keep);
  } else {
    plainField(keep);
  }
  field.text = value_;
  field.cut = cut_;
  // A field ends only at the separator, a line end or the end of the text.
  const int c = peek();
  if (c >= 0 && c == static_cast<unsigned char>(separator_)) {
    ++pos_;
    field.last = false;
  } else {
    // Both scanners throw on anything but a separator, a line end or the end, so a byte here does
    // begin a line end.
    if (c >= 0) skipLineEnd();
    field.last = true;
    atRecordStart_ = true;
  }
  return true;
}

std::vector<CsvRecord> readCsv(std::string_view text, char separator) {
  StringSource source(text);
  CsvReader reader(source, separator);
  std::vector<CsvRecord> records;
  CsvField field;
  while (reader.next(field, true)) {
    // Index 0 comes first in every record, so records.back() exists for the fields after it.
    if (field.index == 0) records.push_back({field.line, {}});
    records.back().fields.emplace_back(field.text);
  }
  return records;
}

}  // namespace pk::pklog
