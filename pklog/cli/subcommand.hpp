// One subcommand of pklog's command line: its options, set up on its own CLI11 subcommand and
// checked by pklog's rules once parsed, and the run of the command they ask for.
#pragma once

#include <CLI/CLI.hpp>
#include <memory>

#include "pklog/basics/command_context.hpp"

namespace pk::pklog {

class Subcommand {
 public:
  virtual ~Subcommand() = default;
  // Sets up the subcommand and its options on `app`; the values land in the subcommand itself.
  virtual CLI::App* define(CLI::App& app) = 0;
  // Checks what was parsed, then runs the command; its exit status, or a PklogError.
  virtual int run(const CommandContext& context) = 0;
  // What its report on standard output is, for the line that says it could not be written.
  virtual const char* report() const = 0;
};

std::unique_ptr<Subcommand> showLine();
std::unique_ptr<Subcommand> exportLine();
std::unique_ptr<Subcommand> importLine();
std::unique_ptr<Subcommand> addLine();
std::unique_ptr<Subcommand> summaryLine();
std::unique_ptr<Subcommand> checkLine();
std::unique_ptr<Subcommand> backupLine();
std::unique_ptr<Subcommand> plotLine();
std::unique_ptr<Subcommand> reportLine();
std::unique_ptr<Subcommand> activitiesLine();
std::unique_ptr<Subcommand> mergeLine();
std::unique_ptr<Subcommand> gitSetupLine();

}  // namespace pk::pklog
