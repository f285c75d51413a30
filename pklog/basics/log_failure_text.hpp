// pklog's words for a failure of the log or of a file it writes: "PATH: what went wrong".
#pragma once

#include <string>

#include "log/log_failure.hpp"

namespace pk::pklog {

// The log at `path` failed as `failure` says.
std::string logFailureText(const std::string& path, const LogFailure& failure);

// "PATH: message" for the errno value.
std::string systemMessage(const std::string& path, int errnoValue);

}  // namespace pk::pklog
