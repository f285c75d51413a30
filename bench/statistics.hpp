// The middle value of a set of timings: what a typical run costs, untouched by the odd run that
// the machine interrupted.
#pragma once

#include <algorithm>
#include <vector>

namespace pk {

inline double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

}  // namespace pk
