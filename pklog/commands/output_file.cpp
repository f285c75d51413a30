// Standard output is told by what it is, not by its name: /dev/stdout, /proc/self/fd/1 or the
// file it was opened on all name it, and a file opened for appending must not be renamed over.
#include "pklog/commands/output_file.hpp"

#include <unistd.h>

#include "log/log_failure.hpp"
#include "log/new_file.hpp"
#include "pklog/basics/log_failure_text.hpp"
#include "pklog/basics/pklog_error.hpp"

namespace pk::pklog {

void writeOutput(const CommandContext& context, const std::string& path, std::string_view content) {
  if (path == "-" || namesDescriptor(path.c_str(), STDOUT_FILENO)) {
    context.out << content;
    return;
  }
  if (namesDescriptor(path.c_str(), STDERR_FILENO)) {
    context.err << content;
    return;
  }
  try {
    writeOutputFile(path.c_str(), content, context.logPath.c_str());
  } catch (const LogFailure& failure) {
    // Refused as the log itself is: the command asked for what it must never do.
    if (failure.step == LogStep::kKeptFile) usageError(logFailureText(path, failure));
    dataError(logFailureText(path, failure));
  }
}

}  // namespace pk::pklog
