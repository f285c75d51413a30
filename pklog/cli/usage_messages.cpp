// CLI11's errors told by their kind; the command they arose in comes from what was parsed, the
// word at fault from what was left over or from the error's own text.
#include "pklog/cli/usage_messages.hpp"

#include <vector>

namespace pk::pklog {

namespace {

// The command given, or none.
const CLI::App* commandOf(const CLI::App& app) {
  const std::vector<CLI::App*> given = app.get_subcommands();
  return given.empty() ? nullptr : given.back();
}

std::string helpFor(const CLI::App* command) {
  return command ? "pklog " + command->get_name() + " --help" : std::string("pklog --help");
}

// The option an error's text starts with: "--from: 1 required TEXT missing".
std::string optionIn(const std::string& what) {
  const std::size_t colon = what.find(':');
  return colon == std::string::npos ? what : what.substr(0, colon);
}

}  // namespace

std::string usageMessage(const CLI::ParseError& error, const CLI::App& app) {
  const CLI::App* command = commandOf(app);
  const std::string in = command ? command->get_name() + ": " : std::string();
  const std::string what = error.what();
  if (dynamic_cast<const CLI::ExtrasError*>(&error)) {
    std::vector<std::string> left = command ? command->remaining() : app.remaining();
    if (left.empty()) left = app.remaining(true);
    const std::string word = left.empty() ? std::string("?") : left.front();
    if (!command && word.rfind("-", 0) != 0) {
      return "\"" + word + "\" is not a command; give one of " + kCommandNames +
             " (pklog --help tells more)";
    }
    if (word.rfind("-", 0) == 0) {
      return in + "no option " + word + "; " + helpFor(command) + " lists the options";
    }
    return in + "\"" + word + "\" is more than it takes; " + helpFor(command) +
           " shows what it takes";
  }
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&error)) {
    return in + optionIn(what) + " needs a value after it; " + helpFor(command) + " tells which";
  }
  if (dynamic_cast<const CLI::RequiredError*>(&error)) {
    const std::size_t end = what.find(" is required");
    return in + what.substr(0, end) + " is required; " + helpFor(command) + " shows how to give it";
  }
  if (dynamic_cast<const CLI::ConversionError*>(&error)) {
    return in + optionIn(what) + " takes no value; give it alone";
  }
  // Anything else CLI11 refuses, in as few words as it gives.
  std::string line = what;
  for (char& c : line)
    if (c == '\n') c = ' ';
  return in + "the command line cannot be read (" + line + "); " + helpFor(command) + " tells more";
}

}  // namespace pk::pklog
