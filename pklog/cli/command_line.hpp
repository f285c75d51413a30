// Room pklog/cli: the command line: the subcommands, their options and help, pklog's usage
// messages, the report's way to standard output.
//
// pklog's command line: the subcommands, their options and generated help, each parsed value
// checked before any command runs.
#pragma once

#include <ostream>

namespace pk::pklog {

// Runs the command the arguments name. The report goes to `out`; help and version too. Each
// error is one line "pklog: ..." on `err`. Returns the exit status: 0, 1 for data problems, 2 for
// usage.
int runCommandLine(int argc, char** argv, std::ostream& out, std::ostream& err);

}  // namespace pk::pklog
