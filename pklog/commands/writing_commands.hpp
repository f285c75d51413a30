// The commands that write the log: add and import. Each checks everything it was given before
// it writes, then writes one record at a time in place, each synced before the next.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "pklog/basics/command_context.hpp"
#include "pklog/formats/import_rows.hpp"

namespace pk::pklog {

// A day and the measures to set; the others keep their values.
struct AddRequest {
  DateInput date;
  std::optional<std::int16_t> miles, time, feel, weight;
  bool force = false;  // write a feel off its scale or a day after today all the same
};
int runAdd(const CommandContext& context, const AddRequest& request);

struct ImportOptions {
  std::string source;  // a path, or "-" for standard input
  bool dryRun = false;
  bool overwrite = false;
  bool force = false;   // as AddRequest's
  ImportFormat format;  // told from the content where not given
};
int runImport(const CommandContext& context, const ImportOptions& options);

// The most an import reads: far more than any log's rows take.
inline constexpr std::size_t kImportLimit = 16 * 1024 * 1024;

}  // namespace pk::pklog
