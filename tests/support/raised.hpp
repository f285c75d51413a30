// The run-time error an action raises, caught for the test that provoked it.
#pragma once

#include <functional>
#include <optional>
#include <utility>

#include "rules/run_time_error.hpp"

namespace pk::test {

// The number and location of a run-time error; {0, 0} when none was raised.
using Raised = std::pair<int, int>;

inline std::optional<RunTimeError> errorRaisedBy(const std::function<void()>& action) {
  try {
    action();
  } catch (const RunTimeError& error) {
    return error;
  }
  return std::nullopt;
}

inline Raised raisedBy(const std::function<void()>& action) {
  const std::optional<RunTimeError> error = errorRaisedBy(action);
  return error ? Raised{error->number, error->location} : Raised{0, 0};
}

}  // namespace pk::test
