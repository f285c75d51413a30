// merge and git-setup on the command line: another copy of the log merged into this one, or
// git's three files as its merge driver; a repository set up for that.
#include <string>
#include <vector>

#include "pklog/basics/pklog_error.hpp"
#include "pklog/cli/subcommand.hpp"
#include "pklog/commands/git_setup.hpp"
#include "pklog/commands/log_merge.hpp"

namespace pk::pklog {

namespace {

// Turns the merge options into one of three runs and hands git-setup straight to its command.
// define binds the options to members, some of them fields of the MergeOptions passed on, so run
// must follow the parse. What the file words mean depends on the flags: four for git, none for
// conflict copies, one otherwise.
class MergeLine final : public Subcommand {
 public:
  CLI::App* define(CLI::App& app) override {
    CLI::App* merge = app.add_subcommand(
        "merge", "another copy of the log (another machine's) merged into this one, archives too");
    merge->add_option("files", files_, "the other copy's log; with --git, git's %O %A %B %P");
    merge->add_option("--base", base_, "the common ancestor of the two copies");
    merge->add_flag("--dry-run", options_.dryRun, "report what would change, write nothing");
    merge->add_flag("--conflicts", conflicts_,
                    "the conflict copies a synced folder made beside the log, each merged in, then "
                    "removed (kept beside the backup)");
    merge->add_flag("--git", options_.git,
                    "as git's merge driver: pklog merge --git %O %A %B %P writes the result in %A");
    return merge;
  }
  int run(const CommandContext& context) override {
    // Tested first, because the count and meaning of the files differ under --git.
    if (options_.git) {
      if (files_.size() != 4) usageError("merge --git: give git's four: %O %A %B %P");
      // For merge --git a b c d: a is the base, b the log written to, c the other copy and d the
      // path's name.
      options_.base = files_[0];
      options_.other = files_[2];
      options_.pathName = files_[3];
      // git reads the result from %A, so that file takes the place of the log's path; the year
      // rule and the streams stay those of the command line.
      const CommandContext inPlace{files_[1], context.rule, context.out, context.err};
      return runMerge(inPlace, options_);
    }
    if (conflicts_) {
      // A file named here would otherwise be dropped without a word, since runConflictMerges is
      // given only the dry-run flag.
      if (!files_.empty()) usageError("merge --conflicts: no file besides; the copies are found");
      return runConflictMerges(context, options_.dryRun);
    }
    if (files_.size() != 1) usageError("merge: give the other copy's log, one file");
    options_.other = files_[0];
    // Set only when given, so that a merge without --base leaves options_.base as MergeOptions
    // starts it.
    if (!base_.empty()) options_.base = base_;
    return runMerge(context, options_);
  }
  const char* report() const override { return "the merge's report"; }

 private:
  std::vector<std::string> files_;
  std::string base_;
  bool conflicts_ = false;
  MergeOptions options_;
};

class GitSetupLine final : public Subcommand {
 public:
  CLI::App* define(CLI::App& app) override {
    return app.add_subcommand(
        "git-setup",
        "the git repository of the log made to merge it with pklog merge and to show its diffs");
  }
  int run(const CommandContext& context) override { return runGitSetup(context); }
  const char* report() const override { return "what was set up"; }
};

}  // namespace

std::unique_ptr<Subcommand> gitSetupLine() {
  return std::make_unique<GitSetupLine>();
}

std::unique_ptr<Subcommand> mergeLine() {
  return std::make_unique<MergeLine>();
}

}  // namespace pk::pklog
