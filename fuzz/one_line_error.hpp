// What the import fuzz targets require of an error: one line that starts with the input's name.
#pragma once

#include <cstdlib>
#include <string>
#include <string_view>

#include "pklog/basics/pklog_error.hpp"

namespace pk::fuzz {

// The error as the targets compare it; aborts, a finding, when it is not such a line.
inline std::string oneLineError(const pk::pklog::PklogError& error, std::string_view name) {
  if (error.message.rfind(name, 0) != 0 || error.message.find('\n') != std::string::npos) {
    std::abort();
  }
  return "error: " + error.message;
}

}  // namespace pk::fuzz
