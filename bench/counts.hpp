// A counted measure with its target and its ceiling, and the ceilings' file. A target is what the
// work aims at; a ceiling is what CI holds every change to: the target where it is met, today's
// count and a small margin where it is not yet, so that added work fails while the work that is
// left stays to do. A bound is absolute, a multiple of a reference counted in the same run (the
// floor, python3) or an allowance over it.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace pk {

struct Limit {
  enum Kind { kAtMost, kTimes, kOver };
  Kind kind = kAtMost;
  double value = 0;
};

struct Count {
  std::string key;   // its name in the ceilings' file
  std::string what;  // the row's text
  double value = 0;
  double reference = -1;      // what a bound of kTimes or kOver is set against; < 0: none
  std::string referenceName;  // "the floor", "with no archives"...
  std::optional<Limit> target;
  std::string detail;  // where the count goes: the calls by name, the share of the reads
};

// The largest value `limit` lets `count` have.
double allowed(const Count& count, const Limit& limit);
// "≤ 1.5 × the floor (212,814)", for a row.
std::string limitText(const Count& count, const Limit& limit);
// 1234567 as "1,234,567".
std::string grouped(double value);

// The file: a line per count, "KEY max N", "KEY times R" or "KEY over N"; '#' starts a comment.
// Throws std::runtime_error when it cannot be read or a line is not one of these.
std::map<std::string, Limit> readCeilings(const std::string& file);

}  // namespace pk
