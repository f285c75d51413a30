// The import's options for activities, as typed, and what they say once read.
#pragma once

#include <CLI/CLI.hpp>
#include <string>

#include "pklog/activities/activity_options.hpp"

namespace pk::pklog {

struct ActivityImportOptionTexts {
  std::string sport, logUnit, distanceUnit;
  bool elapsed = false;
  bool skipBad = false;

  void define(CLI::App& import);
  // A PklogError of the command line for a value that is wrong.
  ActivityOptions read() const;
};

}  // namespace pk::pklog
