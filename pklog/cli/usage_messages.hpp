// The command line's faults in pklog's own words: one line that says what is wrong and how to
// put it right, for what CLI11 refuses while it parses.
#pragma once

#include <CLI/CLI.hpp>
#include <string>

namespace pk::pklog {

// The names of the commands, for the messages that list them.
inline constexpr const char* kCommandNames =
    "show, export, import, activities, add, summary, check, backup, merge, git-setup, plot or "
    "report";

// The message for a parse error of `app` (without "pklog: " and without a line end).
std::string usageMessage(const CLI::ParseError& error, const CLI::App& app);

}  // namespace pk::pklog
