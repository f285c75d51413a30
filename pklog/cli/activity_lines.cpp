// The activities an import recorded, on the command line; and the options an import of
// activities takes, read by pklog's rules.
#include "pklog/cli/activity_lines.hpp"

#include "pklog/basics/pklog_error.hpp"
#include "pklog/cli/option_values.hpp"
#include "pklog/cli/subcommand.hpp"
#include "pklog/commands/activity_import.hpp"
#include "pklog/formats/sport_names.hpp"

namespace pk::pklog {

namespace {

// Connects the command line to the activity commands. ActivitiesLine registers a subcommand, and
// its run turns the typed dates into a day filter for runActivities. ActivityImportOptionTexts
// works in two steps: define binds its fields to the options of an import command, and read,
// called once the line is parsed, checks the texts and builds ActivityOptions from them.
class ActivitiesLine final : public Subcommand {
 public:
  CLI::App* define(CLI::App& app) override {
    CLI::App* command =
        app.add_subcommand("activities", "the activities imports recorded, with their days");
    // CLI11 holds references to these strings and fills them while parsing, so this object must
    // outlive the parse.
    command->add_option("--from", from_, "the first date listed");
    command->add_option("--to", to_, "the last date listed");
    return command;
  }
  int run(const CommandContext& context) override {
    return runActivities(context, dayFilterOf(false, from_, to_, context.rule));
  }
  const char* report() const override { return "the list of activities"; }

 private:
  std::string from_, to_;
};

// An empty text, as when the option was not given, yields no value, which leaves the choice to the
// caller; true stands for km.
std::optional<bool> kilometresOption(const std::string& text, const char* option) {
  if (text.empty()) return std::nullopt;
  if (text == "km") return true;
  if (text == "mi") return false;
  usageError(std::string(option) + " \"" + text + "\": not km or mi");
}

}  // namespace

std::unique_ptr<Subcommand> activitiesLine() {
  return std::make_unique<ActivitiesLine>();
}

void ActivityImportOptionTexts::define(CLI::App& import) {
  import.add_option("--sport", sport,
                    "the sports counted: run (default), walk, hike, ride, swim, "
                    "other, a list of them (run,walk) or all");
  import.add_flag("--elapsed", elapsed, "a day's time from elapsed time, not moving time");
  import.add_option("--log-unit", logUnit,
                    "mi (default) or km: the unit the log keeps distances in");
  import.add_option("--distance-unit", distanceUnit,
                    "km or mi: the unit of a site's CSV whose distances name none");
  import.add_flag("--skip-bad", skipBad, "name and leave out a damaged activity file");
}

ActivityOptions ActivityImportOptionTexts::read() const {
  ActivityOptions options;
  if (!sport.empty()) {
    // A given list replaces the default sports instead of adding to them; "all" leaves the set
    // empty.
    options.sports.clear();
    if (sport != "all") {
      std::size_t at = 0;
      for (;;) {
        const std::size_t comma = sport.find(',', at);
        // For "run,walk" the first comma is at 3, giving "run", and the next search starts at 4.
        // With no comma left, the count passes the end and substr cuts it there, giving "walk".
        const std::string word = sport.substr(at, comma - at);
        const std::optional<Sport> named = sportOfWord(word);
        if (!named) {
          usageError("--sport \"" + word + "\": not run, walk, hike, ride, swim, other or all");
        }
        options.sports.insert(*named);
        // Set once, so "walk,run" keeps walk whatever order the collection has.
        if (!options.firstSport) options.firstSport = named;
        if (comma == std::string::npos) break;
        at = comma + 1;
      }
    }
  }
  options.skipBad = skipBad;
  options.counting.elapsed = elapsed;
  if (kilometresOption(logUnit, "--log-unit").value_or(false))
    options.counting.unit = LogUnit::kKilometres;
  // The condition asks whether a unit was given, not which: "mi" gives a present false and still
  // sets miles.
  if (const std::optional<bool> km = kilometresOption(distanceUnit, "--distance-unit"))
    options.distanceUnit = *km ? DistanceUnit::kKilometres : DistanceUnit::kMiles;
  return options;
}

}  // namespace pk::pklog
