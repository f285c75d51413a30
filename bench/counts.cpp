// Bounds on counts, their text, and the ceilings' file.
#include "bench/counts.hpp"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace pk {

// Resolves a bound to a number, words it for a row, and reads bounds from a file into a map by
// key. limitText takes its bracketed figure from allowed, so the text shows the same bound that a
// comparison would use. For kTimes and kOver the count's reference must be set first: with 200, a
// kTimes of 1.5 allows 300 and a kOver of 50 allows 250.
double allowed(const Count& count, const Limit& limit) {
  switch (limit.kind) {
    case Limit::kTimes:
      return limit.value * count.reference;
    case Limit::kOver:
      return limit.value + count.reference;
    case Limit::kAtMost:
      break;
  }
  return limit.value;
}

std::string grouped(double value) {
  const long long whole = std::llround(value);
  const std::string digits = std::to_string(whole < 0 ? -whole : whole);
  std::string text = whole < 0 ? "-" : "";
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where a multiple of three digits remains: in 1234567 before the 2 and the 5.
    // The test on i keeps one from leading 123.
    if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
    text += digits[i];
  }
  return text;
}

std::string limitText(const Count& count, const Limit& limit) {
  char number[32];
  // %g keeps a factor's fraction, which grouped would round away: 1.1 stays "1.1".
  std::snprintf(number, sizeof number, "%g", limit.value);
  switch (limit.kind) {
    case Limit::kTimes:
      return "≤ " + std::string(number) + " × " + count.referenceName + " (" +
             grouped(allowed(count, limit)) + ")";
    case Limit::kOver:
      return "≤ " + count.referenceName + " + " + grouped(limit.value) + " (" +
             grouped(allowed(count, limit)) + ")";
    case Limit::kAtMost:
      break;
  }
  return "≤ " + grouped(limit.value);
}

std::map<std::string, Limit> readCeilings(const std::string& file) {
  std::ifstream in(file);
  if (!in) throw std::runtime_error("cannot read the ceilings in " + file);
  std::map<std::string, Limit> ceilings;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    // Without a '#', find gives npos and the line stays whole. Blank and comment lines are skipped
    // below but still counted, so errors name the right line.
    line = line.substr(0, line.find('#'));
    std::istringstream words(line);
    std::string key, kind;
    double value = 0;
    if (!(words >> key)) continue;
    std::string rest;
    // Reading a fourth word must fail, so "KEY max 5 6" is refused.
    if (!(words >> kind >> value) || (words >> rest) ||
        (kind != "max" && kind != "times" && kind != "over")) {
      throw std::runtime_error(file + ":" + std::to_string(number) +
                               ": not KEY max|times|over NUMBER");
    }
    const Limit::Kind k = kind == "max"     ? Limit::kAtMost
                          : kind == "times" ? Limit::kTimes
                                            : Limit::kOver;
    // A key given twice keeps its last line.
    ceilings[key] = Limit{k, value};
  }
  return ceilings;
}

}  // namespace pk
