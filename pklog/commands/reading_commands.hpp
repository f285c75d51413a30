// Room pklog/commands: the run of each subcommand, from what it was asked to the log read or
// written and the report; no command line here.
//
// The commands that only read the log: show, export, summary. None of them creates the log.
#pragma once

#include <optional>
#include <string>

#include "pklog/basics/command_context.hpp"
#include "pklog/days/kept_days.hpp"
#include "pklog/days/log_days.hpp"
#include "pklog/days/period_totals.hpp"
#include "pklog/formats/export_text.hpp"

namespace pk::pklog {

// The years are the log's own by default; `allYears` adds every archive's, and a year pinned by
// --year reads that year wherever it is kept.
int runShow(const CommandContext& context, const DayFilter& filter, bool allYears);

// To the output file when one is given (never the log itself), otherwise to the report.
int runExport(const CommandContext& context, const ExportStyle& style, bool all, bool allYears,
              const std::optional<std::string>& outputPath);

int runSummary(const CommandContext& context, SummaryPeriod period, const DayFilter& filter,
               bool allYears);

}  // namespace pk::pklog
