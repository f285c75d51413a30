// libxml2 reads the SVG; the checks work only on what it found, never on the code that drew it.
#include "tests/pklog/svg_elements.hpp"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <sstream>

namespace pk::test {

namespace {

// Parses an SVG into a flat list of elements with copied names, attributes and direct text, then
// judges the chart from that list. chartMatches first finds the frame and the ticks, derives from
// them the mapping of values to y and of periods to x, and only then compares each bar, point and
// zero mark with the expected values. The scale thus comes from the picture's own axis. Most
// faults are gathered and reported together, while a missing frame or too few ticks end the check
// early because the later arithmetic depends on them.
constexpr double kSlack = 0.02;  // coordinates are written with two decimals

// Walks siblings in the loop and children by recursion, adding a parent before its children. The
// list is therefore in document order with the root first, which chartMatches relies on. A null
// node adds nothing.
void collect(xmlNode* node, std::vector<SvgElement>& into) {
  for (xmlNode* n = node; n != nullptr; n = n->next) {
    if (n->type != XML_ELEMENT_NODE) continue;
    SvgElement element;
    element.name = reinterpret_cast<const char*>(n->name);
    for (xmlAttr* a = n->properties; a != nullptr; a = a->next) {
      // The string is allocated by libxml2 and has to be freed here. It can be null for an empty
      // attribute, which is stored as an empty string.
      xmlChar* value = xmlNodeListGetString(n->doc, a->children, 1);
      element.attributes[reinterpret_cast<const char*>(a->name)] =
          value ? reinterpret_cast<const char*>(value) : "";
      xmlFree(value);
    }
    // Only text directly inside the element is joined; text within a nested element belongs to
    // that element's own entry.
    for (xmlNode* c = n->children; c != nullptr; c = c->next) {
      if (c->type == XML_TEXT_NODE) element.text += reinterpret_cast<const char*>(c->content);
    }
    into.push_back(element);
    collect(n->children, into);
  }
}

// A comparison with NaN is false, so a missing attribute, which number() returns as NaN, shows up
// as a fault in the checks written as !near.
bool near(double a, double b) {
  return std::abs(a - b) <= kSlack;
}

// 1, 2 or 5 times a power of ten.
bool roundStep(double step) {
  if (step <= 0) return false;
  // For a step of 50 the power is 10 and the mantissa 5, which passes; 25 gives 2.5 and fails. The
  // small addend covers a logarithm that lands just below a whole number, which would otherwise
  // make the mantissa 10 instead of 1.
  const double power = std::pow(10.0, std::floor(std::log10(step) + 1e-9));
  const double mantissa = step / power;
  return near(mantissa, 1) || near(mantissa, 2) || near(mantissa, 5);
}

}  // namespace

// Absent and empty attributes both come back as an empty string; number() tells an absent one
// apart by NaN.
std::string SvgElement::attribute(const std::string& key) const {
  const auto found = attributes.find(key);
  return found == attributes.end() ? "" : found->second;
}

double SvgElement::number(const std::string& key) const {
  const auto found = attributes.find(key);
  if (found == attributes.end()) return std::numeric_limits<double>::quiet_NaN();
  // An attribute that is present must begin with a number, as std::stod throws otherwise.
  return std::stod(found->second);
}

std::optional<std::vector<SvgElement>> parseSvg(const std::string& text, std::string& error) {
  // The flags forbid network access and stop libxml2 from printing its messages; the last error
  // can still be fetched for the caller.
  xmlDoc* doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), "chart.svg", nullptr,
                              XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (doc == nullptr) {
    const xmlError* last = xmlGetLastError();
    error = last && last->message ? last->message : "not well-formed";
    return std::nullopt;
  }
  std::vector<SvgElement> elements;
  collect(xmlDocGetRootElement(doc), elements);
  // The elements hold copies of all their strings, so the tree can be freed before they are
  // returned.
  xmlFreeDoc(doc);
  return elements;
}

::testing::AssertionResult chartMatches(const std::string& svg, const ExpectedChart& expected) {
  std::string error;
  const auto parsed = parseSvg(svg, error);
  if (!parsed) return ::testing::AssertionFailure() << "not XML: " << error;
  const std::vector<SvgElement>& elements = *parsed;
  std::ostringstream faults;

  // This searches the raw text, so a match inside a comment or a label counts too.
  for (const char* outside : {"<script", "href", "url(", "@import", "<image", "<foreignObject"}) {
    if (svg.find(outside) != std::string::npos) faults << "refers outside: " << outside << "\n";
  }
  if (elements.empty() || elements[0].name != "svg") faults << "the root is not <svg>\n";
  auto firstNamed = [&](const std::string& name) -> const SvgElement* {
    for (const SvgElement& e : elements)
      if (e.name == name) return &e;
    return nullptr;
  };
  for (const char* words : {"title", "desc"}) {
    const SvgElement* e = firstNamed(words);
    if (e == nullptr || e->text.empty()) faults << "no " << words << "\n";
  }
  const SvgElement* frame = nullptr;
  // With the value first in the pair, sorting orders the ticks by value whatever their order in
  // the document.
  std::vector<std::pair<double, double>> ticks;  // value, y
  std::set<std::string> axisTitles;
  for (const SvgElement& e : elements) {
    if (e.hasClass("frame")) frame = &e;
    if (e.hasClass("tick"))
      ticks.emplace_back(std::stod(e.attribute("data-value")), e.number("y1"));
    // The axis name is put before the text so that the value axis can be picked out by its prefix
    // below. Identical titles collapse into one entry of the set.
    if (e.hasClass("axis-title")) axisTitles.insert(e.attribute("data-axis") + ":" + e.text);
  }
  if (frame == nullptr) return ::testing::AssertionFailure() << "no frame";
  const double fx = frame->number("x"), fy = frame->number("y"), fw = frame->number("width"),
               fh = frame->number("height");
  if (axisTitles.size() != 2) faults << "not two axis titles\n";
  bool unitNamed = false;
  for (const std::string& title : axisTitles)
    if (title.rfind("value:", 0) == 0 && title.find(expected.unit) != std::string::npos)
      unitNamed = true;
  if (!unitNamed) faults << "the value axis does not name " << expected.unit << "\n";

  // Ticks: round, evenly spaced, from the frame's bottom to its top.
  std::sort(ticks.begin(), ticks.end());
  if (ticks.size() < 2)
    return ::testing::AssertionFailure() << faults.str() << "fewer than 2 ticks";
  const double step = ticks[1].first - ticks[0].first;
  // In SVG y grows downwards, so the lower value has the larger y and a correct rise is positive.
  const double rise = ticks[0].second - ticks[1].second;
  if (!roundStep(step)) faults << "tick step " << step << " is not round\n";
  if (rise <= 0) faults << "ticks do not rise with their values\n";
  for (std::size_t i = 0; i < ticks.size(); ++i) {
    const double value = ticks[i].first;
    // std::remainder measures the distance to the nearest multiple. For 0.3 and a step of 0.1,
    // std::fmod could leave almost a whole step through rounding.
    if (!near(std::remainder(value, step), 0)) faults << "tick " << value << " off its step\n";
    if (i == 0) continue;
    if (!near(value - ticks[i - 1].first, step)) faults << "uneven ticks at " << value << "\n";
    if (!near(ticks[i - 1].second - ticks[i].second, rise))
      faults << "uneven tick spacing at " << value << "\n";
  }
  if (!near(ticks.front().second, fy + fh))
    faults << "the lowest tick is not at the frame's base\n";
  if (!near(ticks.back().second, fy)) faults << "the highest tick is not at the frame's top\n";
  const double v0 = ticks.front().first, y0 = ticks.front().second;
  // The slope is taken across the whole axis, which keeps the effect of two-decimal rounding
  // small. With 0 at y 380 and 10 at y 30 it is -35, and yOf(4) gives 240.
  const double perValue = (ticks.back().second - y0) / (ticks.back().first - v0);
  auto yOf = [&](double v) { return y0 + (v - v0) * perValue; };

  // The minimum of 1 avoids a division by zero for a chart without periods.
  const double slot = fw / static_cast<double>(std::max<std::size_t>(expected.periods.size(), 1));
  // The third period, at index 2, has its centre 2.5 slots from the frame's left edge. An unknown
  // period gives NaN, which near() rejects.
  auto slotCentre = [&](const std::string& period) {
    const auto at = std::find(expected.periods.begin(), expected.periods.end(), period);
    return at == expected.periods.end()
               ? std::numeric_limits<double>::quiet_NaN()
               : fx + slot * (static_cast<double>(at - expected.periods.begin()) + 0.5);
  };
  auto inside = [&](double x, double y) {
    return x >= fx - kSlack && x <= fx + fw + kSlack && y >= fy - kSlack && y <= fy + fh + kSlack;
  };

  std::set<std::string> drawn;
  for (const SvgElement& e : elements) {
    const std::string date = e.attribute("data-date");
    if (e.hasClass("bar") || e.hasClass("point") || e.hasClass("zero")) {
      // The set is shared by all three kinds of mark, so a date with both a bar and a zero mark is
      // caught as well.
      if (!drawn.insert(date).second) faults << date << " drawn twice\n";
      const auto want = expected.values.find(date);
      if (want == expected.values.end()) {
        faults << date << " drawn but is a gap\n";
        continue;
      }
      const double v = want->second;
      if (e.hasClass("bar")) {
        const double x = e.number("x"), y = e.number("y"), w = e.number("width"),
                     h = e.number("height");
        if (std::stod(e.attribute("data-value")) != v) faults << date << " labelled wrongly\n";
        if (!near(x + w / 2, slotCentre(date))) faults << date << ": bar off its slot\n";
        if (w <= 0 || w > slot) faults << date << ": bar width " << w << "\n";
        // A bar's y is its upper edge, hence the smaller of the two y values. For -3 that is the 0
        // line, with the bar reaching down to yOf(-3).
        if (!near(y, std::min(yOf(v), yOf(0))) || !near(h, std::abs(yOf(v) - yOf(0)))) {
          faults << date << ": bar y " << y << " height " << h << " for " << v << "\n";
        }
        // Two opposite corners are enough for an upright rectangle.
        if (!inside(x, y) || !inside(x + w, y + h)) faults << date << ": bar outside the frame\n";
        if (v == 0) faults << date << ": a 0 drawn as a bar\n";
      } else if (e.hasClass("zero")) {
        if (v != 0) faults << date << ": " << v << " drawn as 0\n";
        if (!near(e.number("y1"), yOf(0))) faults << date << ": 0 off the base\n";
        if (!near((e.number("x1") + e.number("x2")) / 2, slotCentre(date)))
          faults << date << ": 0 off its slot\n";
      } else {
        const double cx = e.number("cx"), cy = e.number("cy");
        if (!near(cx, slotCentre(date)) || !near(cy, yOf(v)))
          faults << date << ": point at " << cx << "," << cy << " for " << v << "\n";
        if (!inside(cx, cy)) faults << date << ": point outside the frame\n";
      }
      // A line chart may hold only points, and a bar chart only bars and zero marks.
      if (expected.line != e.hasClass("point")) faults << date << ": the wrong kind of mark\n";
    }
    if (e.hasClass("line")) {
      std::istringstream points(e.attribute("points"));
      double x = 0, y = 0;
      char comma = 0;
      // Reads pairs written as x,y with spaces between them and stops at the first that does not
      // parse. Only the frame's limits are checked here; the point marks carry the exact
      // positions.
      while (points >> x >> comma >> y)
        if (!inside(x, y)) faults << "line point " << x << "," << y << " outside the frame\n";
    }
  }
  // The reverse of the gap check above: together they require the dates drawn to be exactly those
  // with a value.
  for (const auto& [date, value] : expected.values)
    if (!drawn.count(date)) faults << date << " (" << value << ") not drawn\n";
  if (!faults.str().empty()) return ::testing::AssertionFailure() << faults.str();
  return ::testing::AssertionSuccess();
}

}  // namespace pk::test
