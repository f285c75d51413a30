// JSON read as events (nlohmann's SAX parser), so that only the object being read is held. The
// input goes to the parser a byte at a time through a stream buffer that counts lines, so that
// each object is named by the line it starts on.
#include "pklog/formats/json_rows.hpp"

#include <istream>
#include <nlohmann/json.hpp>
#include <optional>
#include <streambuf>
#include <vector>

#include "pklog/basics/pklog_error.hpp"

namespace pk::pklog {

namespace {

using Json = nlohmann::json;

// The source as a stream with no buffer of its own: every byte taken passes uflow, which counts
// the lines. `ndjson` stops it at each line end, so that one line is parsed at a time.
class LineCountingBuffer final : public std::streambuf {
 public:
  explicit LineCountingBuffer(TextSource& source) : source_(source), chunk_(1 << 16) {}

  std::size_t line() const { return line_; }
  // The line of the first NUL byte, once the parser has been given it.
  std::optional<std::size_t> nulLine() const {
    if (firstNul_ && firstNul_->offset < taken_ + pos_) return firstNul_->line;
    return std::nullopt;
  }
  bool atEnd() { return underflow() == traits_type::eof(); }

 protected:
  int_type underflow() override {
    if (pos_ == end_) {
      taken_ += end_;
      end_ = source_.read(chunk_.data(), chunk_.size());
      pos_ = 0;
      if (end_ == 0) return traits_type::eof();
      markNuls();
    }
    return traits_type::to_int_type(chunk_[pos_]);
  }
  int_type uflow() override {
    const int_type c = underflow();
    if (c == traits_type::eof()) return c;
    ++pos_;
    if (c == '\n') ++line_;
    return c;
  }

 private:
  // The parser takes a NUL byte for the end of the text and would drop what follows it. Each is
  // given to it as another control character, which JSON refuses wherever it stands; the first
  // is kept, so that the refusal can be told as the NUL it was.
  void markNuls() {
    std::size_t line = line_;
    for (std::size_t i = 0; i < end_; ++i) {
      if (chunk_[i] == '\n') ++line;
      if (chunk_[i] != '\0') continue;
      chunk_[i] = '\x01';
      if (!firstNul_) firstNul_ = Nul{taken_ + i, line};
    }
  }

  struct Nul {
    std::size_t offset;
    std::size_t line;
  };
  TextSource& source_;
  std::vector<char> chunk_;
  std::optional<Nul> firstNul_;
  std::size_t taken_ = 0;  // bytes before the chunk
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  std::size_t line_ = 1;
};

// The events of the whole text: objects at `rowDepth` are rows; a key of a known column at that
// depth takes the value that follows, if it is a string, a number or null.
class RowEvents final : public nlohmann::json_sax<Json> {
 public:
  RowEvents(const LineCountingBuffer& buffer, bool ndjson, const std::string& name, RowTable& table)
      : buffer_(buffer), rowDepth_(ndjson ? 1 : 2), name_(name), table_(table) {}

  bool null() override { return value(nullptr); }
  bool boolean(bool) override { return value(nullptr, "not a number"); }
  bool number_integer(number_integer_t n) override { return value(std::to_string(n).c_str()); }
  bool number_unsigned(number_unsigned_t n) override { return value(std::to_string(n).c_str()); }
  bool number_float(number_float_t, const string_t& text) override { return value(text.c_str()); }
  bool string(string_t& text) override {
    if (nestedDepth_ == 0 && depth_ == rowDepth_ && column_) {
      row_.text[*column_] = text.substr(0, 256);
      row_.cut[*column_] = text.size() > 256;
    }
    return done(rowDepth_ == 1 && depth_ == 0);
  }
  bool binary(binary_t&) override { return value(nullptr, "not a number"); }

  bool start_object(std::size_t) override {
    if (depth_ == rowDepth_) return nested();
    ++depth_;
    if (depth_ == rowDepth_) {
      row_ = RowFields{};
      row_.line = buffer_.line();
    } else if (depth_ < rowDepth_) {
      notRows();
    }
    return true;
  }
  bool key(string_t& text) override {
    if (nestedDepth_ == 0 && depth_ == rowDepth_) {
      column_ = columnNamed(text);
      if (column_ && given_[*column_]) {
        dataError(where(buffer_.line()) + ": the key \"" + std::string(kColumnNames[*column_]) +
                  "\" comes twice");
      }
      if (column_) given_[*column_] = true;
    }
    return true;
  }
  bool end_object() override {
    if (nestedDepth_ > 0) return nestedEnd();
    if (depth_ == rowDepth_) {
      table_.add(row_);
      given_.fill(false);
      column_.reset();
    }
    --depth_;
    return true;
  }
  bool start_array(std::size_t) override {
    if (depth_ == rowDepth_) return nested();
    if (rowDepth_ == 1 || depth_ != 0) notRows();
    ++depth_;
    return true;
  }
  bool end_array() override {
    if (nestedDepth_ > 0) return nestedEnd();
    --depth_;
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
    // "[json.exception.parse_error.101] parse error at line 1, column 5: syntax error ..."
    std::string what = e.what();
    const std::size_t colon = what.find(": ");
    if (colon != std::string::npos) what.erase(0, colon + 2);
    if (what.size() > 100) what = what.substr(0, 100) + "...";
    for (char& c : what)
      if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    if (const std::optional<std::size_t> line = buffer_.nulLine()) {
      dataError(where(*line) + ": a NUL byte, which JSON text never holds");
    }
    dataError(where(buffer_.line()) + ": not JSON: " + what);
  }

 private:
  std::string where(std::size_t line) const { return name_ + ":" + std::to_string(line); }

  [[noreturn]] void notRows() const {
    dataError(where(buffer_.line()) + (rowDepth_ == 1 ? ": not an object of a day on its line"
                                                      : ": not an array of objects, one a day"));
  }

  // A value inside a row's value: passed over unless the key is a known column's.
  bool nested() {
    if (column_ && nestedDepth_ == 0) {
      dataError(where(buffer_.line()) + ": key \"" + std::string(kColumnNames[*column_]) +
                "\": not a date or a number");
    }
    ++nestedDepth_;
    return true;
  }
  bool nestedEnd() {
    --nestedDepth_;
    return true;
  }

  // A scalar: the value of the current key when it is a known column's.
  bool value(const char* text, const char* refused = nullptr) {
    if (nestedDepth_ == 0 && depth_ == rowDepth_ && column_) {
      if (refused) {
        dataError(where(buffer_.line()) + ": key \"" + std::string(kColumnNames[*column_]) +
                  "\": " + refused);
      }
      if (text) row_.text[*column_] = std::string(text);
    }
    if (nestedDepth_ == 0 && depth_ < rowDepth_) notRows();
    return true;
  }
  bool done(bool topLevel) {
    if (topLevel || (nestedDepth_ == 0 && depth_ < rowDepth_)) notRows();
    return true;
  }

  const LineCountingBuffer& buffer_;
  const int rowDepth_;
  const std::string& name_;
  RowTable& table_;
  int depth_ = 0;
  int nestedDepth_ = 0;
  RowFields row_;
  std::optional<Column> column_;
  std::array<bool, kColumnCount> given_{};  // keys met in this object, null ones too
};

}  // namespace

void readJsonRows(TextSource& source, bool oneObjectPerLine, const std::string& name,
                  RowTable& table) {
  LineCountingBuffer buffer(source);
  std::istream stream(&buffer);
  RowEvents events(buffer, oneObjectPerLine, name, table);
  if (!oneObjectPerLine) {
    Json::sax_parse(stream, &events);
    return;
  }
  // One value after another; blank lines between them are passed over.
  for (;;) {
    int c = buffer.sgetc();
    while (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      buffer.sbumpc();
      c = buffer.sgetc();
    }
    if (c == std::char_traits<char>::eof()) return;
    Json::sax_parse(stream, &events, Json::input_format_t::json, false);
  }
}

}  // namespace pk::pklog
