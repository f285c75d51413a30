// An SVG read back by a real XML parser (libxml2), for the chart tests: every element with its
// attributes and text, and the geometry of the chart checked against the values it should show.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace pk::test {

struct SvgElement {
  std::string name;
  std::map<std::string, std::string> attributes;
  std::string text;  // the text directly inside

  std::string attribute(const std::string& key) const;
  double number(const std::string& key) const;  // the attribute as a number; NaN when missing
  bool hasClass(const std::string& wanted) const { return attribute("class") == wanted; }
};

// Nothing when the text is not well-formed XML; `error` says why.
std::optional<std::vector<SvgElement>> parseSvg(const std::string& text, std::string& error);

// What a chart should draw: its periods' labels in order, and the value of each period that holds
// one (none: a gap).
struct ExpectedChart {
  std::vector<std::string> periods;
  std::map<std::string, double> values;
  bool line = false;  // points of a line, not bars
  std::string unit;   // what the value axis's title names
};

// Frame, ticks, bars or points, gaps and the words, checked from the SVG alone: each tick round
// and evenly spaced, each bar's position in its period's slot and its height on the tick scale
// from 0, each point on that scale, nothing outside the frame, nothing drawn for a gap, a title
// and description, no reference to anything outside the file.
::testing::AssertionResult chartMatches(const std::string& svg, const ExpectedChart& expected);

}  // namespace pk::test
