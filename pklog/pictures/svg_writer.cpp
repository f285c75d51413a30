// The markup writer: every attribute value and text passes through the escape.
#include "pklog/pictures/svg_writer.hpp"

#include <cmath>

#include "pklog/basics/decimal_text.hpp"

namespace pk::pklog {

// Works in one pass over the input, so the "&" of an entity just added is not escaped again.
// Escaping both kinds of quote makes the result fit attributes quoted either way.
std::string escapeMarkup(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      case '\'':
        escaped += "&#39;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

// Gives at most two decimals and no trailing zeros: 12.5 stays "12.5" and 3.004 becomes "3".
std::string svgNumber(double value) {
  double rounded = std::round(value * 100) / 100;
  if (rounded == 0) rounded = 0;  // no "-0"
  std::string number = fixedText(rounded, 2);
  // Stops at the decimal point, so "100.00" is cut to "100." and then "100", without losing the
  // zeros of the whole part.
  while (number.back() == '0')
    number.pop_back();
  if (number.back() == '.') number.pop_back();
  return number;
}

// Leaves the tag unfinished for the caller to end with ">" or "/>". Only values are escaped; tag
// and attribute names go in as given.
void MarkupWriter::start(std::string_view tag, std::initializer_list<Attribute> attributes) {
  text_ += '<';
  text_ += tag;
  for (const auto& [name, value] : attributes) {
    text_ += ' ';
    text_ += name;
    text_ += "=\"";
    text_ += escapeMarkup(value);
    text_ += '"';
  }
}

void MarkupWriter::open(std::string_view tag, std::initializer_list<Attribute> attributes) {
  start(tag, attributes);
  text_ += ">";
}

// Nothing tracks the open elements, so callers must close them in reverse order themselves.
void MarkupWriter::close(std::string_view tag) {
  text_ += "</";
  text_ += tag;
  text_ += ">\n";
}

void MarkupWriter::empty(std::string_view tag, std::initializer_list<Attribute> attributes) {
  start(tag, attributes);
  text_ += "/>\n";
}

void MarkupWriter::text(std::string_view tag, std::initializer_list<Attribute> attributes,
                        std::string_view content) {
  start(tag, attributes);
  text_ += '>';
  text_ += escapeMarkup(content);
  text_ += "</";
  text_ += tag;
  text_ += ">\n";
}

}  // namespace pk::pklog
