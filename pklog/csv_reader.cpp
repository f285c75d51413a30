// The CSV reader: one pass over the text, a field at a time, counting lines as it goes.
#include "pklog/csv_reader.hpp"

namespace pk::pklog {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

class CsvScanner {
 public:
  explicit CsvScanner(std::string_view text) : text_(text) {
    // Only a mark at the very start is skipped; substr clamps, so a text shorter than the mark is
    // compared safely.
    if (text_.substr(0, kByteOrderMark.size()) == kByteOrderMark) pos_ = kByteOrderMark.size();
  }

  std::vector<CsvRecord> records() {
    std::vector<CsvRecord> result;
    // Each round starts at the beginning of a line, so a final line end adds no empty record.
    while (pos_ < text_.size()) {
      if (atLineEnd()) {  // a blank line
        skipLineEnd();
        continue;
      }
      // The line is taken before the fields are read, since a quoted field with line breaks moves
      // line_ on.
      CsvRecord record{line_, {}};
      for (;;) {
        record.fields.push_back(field());
        if (pos_ >= text_.size()) break;
        if (text_[pos_] == ',') {
          // After a comma another field is always read, even at the end of the text: "a," gives
          // "a" and an empty field.
          ++pos_;
          continue;
        }
        skipLineEnd();  // field() stops only at a comma, a line end or the end of the text
        break;
      }
      result.push_back(std::move(record));
    }
    return result;
  }

 private:
  // Reads text_[pos_] unchecked, so callers make sure that pos_ is inside the text. A lone
  // carriage return is no line end.
  bool atLineEnd() const {
    return text_[pos_] == '\n' ||
           (text_[pos_] == '\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n');
  }

  void skipLineEnd() {
    // Relies on atLineEnd() having held: a carriage return here is known to have its line feed
    // after it.
    pos_ += text_[pos_] == '\r' ? 2 : 1;
    ++line_;
  }

  [[noreturn]] void fail(std::size_t line, std::string message) const {
    throw CsvError{line, std::move(message)};
  }

  std::string field() {
    if (pos_ < text_.size() && text_[pos_] == '"') return quotedField();
    std::string value;
    while (pos_ < text_.size() && text_[pos_] != ',' && !atLineEnd()) {
      const char c = text_[pos_];
      if (c == '"') fail(line_, "a quote inside a field that does not start with one");
      if (c == '\r') fail(line_, "a carriage return without a line feed outside quotes");
      value.push_back(c);
      ++pos_;
    }
    return value;
  }

  std::string quotedField() {
    // Kept because line_ moves on inside the quotes: an unclosed field is reported where it
    // opened.
    const std::size_t startLine = line_;
    ++pos_;
    std::string value;
    for (;;) {
      if (pos_ >= text_.size()) fail(startLine, "a quoted field that is never closed");
      const char c = text_[pos_++];
      if (c == '"') {
        // A doubled quote stands for one and the field goes on: "a""b" in quotes gives a"b.
        if (pos_ < text_.size() && text_[pos_] == '"') {
          value.push_back('"');
          ++pos_;
          continue;
        }
        break;
      }
      // A CRLF inside quotes keeps both bytes but counts as one line, by its line feed.
      if (c == '\n') ++line_;
      value.push_back(c);
    }
    if (pos_ < text_.size() && text_[pos_] != ',' && !atLineEnd()) {
      fail(line_, "text after the closing quote of a field");
    }
    return value;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  std::size_t line_ = 1;
};

}  // namespace

std::vector<CsvRecord> readCsv(std::string_view text) {
  return CsvScanner(text).records();
}

}  // namespace pk::pklog
