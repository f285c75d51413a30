// check and backup on the command line: the log looked over, or copied.
#include <string>

#include "pklog/cli/subcommand.hpp"
#include "pklog/commands/log_check.hpp"
#include "pklog/days/log_backup.hpp"

namespace pk::pklog {

namespace {

// Ties check and backup to their commands. CLI11 writes parsed values straight into the object's
// members through the references define hands it, so the object must outlive the parse, and run is
// called only after it. CheckLine has no options of its own; BackupLine turns its text into an
// optional before calling runBackup.
class CheckLine final : public Subcommand {
 public:
  CLI::App* define(CLI::App& app) override {
    return app.add_subcommand("check", "the log's size, records and every problem; exit 1 on one");
  }
  int run(const CommandContext& context) override { return runCheck(context); }
  const char* report() const override { return "the check"; }
};

class BackupLine final : public Subcommand {
 public:
  CLI::App* define(CLI::App& app) override {
    CLI::App* backup = app.add_subcommand("backup", "a copy training-YYYYMMDD-HHMMSS.log");
    backup->add_option("-d,--directory", directory_, "where (default: the log's directory)");
    return backup;
  }
  int run(const CommandContext& context) override {
    // An empty text, whether -d was left out or given as "", is passed as no directory.
    return runBackup(context,
                     directory_.empty() ? std::nullopt : std::optional<std::string>(directory_));
  }
  const char* report() const override { return "the backups' names"; }

 private:
  std::string directory_;
};

}  // namespace

std::unique_ptr<Subcommand> checkLine() {
  return std::make_unique<CheckLine>();
}
std::unique_ptr<Subcommand> backupLine() {
  return std::make_unique<BackupLine>();
}

}  // namespace pk::pklog
