// The month and day as written, before any calendar reads them.
#include "pklog/basics/leap_day.hpp"

namespace pk::pklog {

namespace {

// The number of the digits from `at` to the next separator or the end; -1 when there are none
// or anything else stands there.
int numberAt(std::string_view text, std::size_t& at) {
  int value = -1;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
    value = (value < 0 ? 0 : value * 10) + (text[at] - '0');
    if (value > 9999) return -1;
    ++at;
  }
  return value;
}

}  // namespace

bool namesFebruary29(std::string_view text) {
  std::size_t at = 0;
  const int first = numberAt(text, at);
  if (at >= text.size() || (text[at] != '/' && text[at] != '-')) return false;
  const char separator = text[at++];
  const int second = numberAt(text, at);
  // YYYY-MM-DD: the month and day follow the year.
  if (at == 7 && first >= 1 && separator == '-' && at < text.size() && text[at] == '-') {
    ++at;
    return second == 2 && numberAt(text, at) == 29 && at == text.size();
  }
  return first == 2 && second == 29;
}

}  // namespace pk::pklog
