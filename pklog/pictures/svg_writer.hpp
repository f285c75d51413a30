// Markup text for the charts and the report: elements with escaped attributes and text, and
// numbers in the short form SVG coordinates need.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace pk::pklog {

// &, <, >, " and ' as entities.
std::string escapeMarkup(std::string_view text);

// At most two decimals, no trailing zeros, never "-0".
std::string svgNumber(double value);

using Attribute = std::pair<std::string_view, std::string>;

// Appends elements to one text.
class MarkupWriter {
 public:
  void open(std::string_view tag, std::initializer_list<Attribute> attributes = {});
  void close(std::string_view tag);
  // An element without content: <tag .../>.
  void empty(std::string_view tag, std::initializer_list<Attribute> attributes);
  // An element holding escaped text.
  void text(std::string_view tag, std::initializer_list<Attribute> attributes,
            std::string_view content);
  // Markup already made, as it is.
  void raw(std::string_view markup) { text_ += markup; }

  const std::string& str() const { return text_; }
  std::string take() { return std::move(text_); }

 private:
  void start(std::string_view tag, std::initializer_list<Attribute> attributes);
  std::string text_;
};

}  // namespace pk::pklog
