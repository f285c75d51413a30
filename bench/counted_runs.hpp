// Whole programs run under callgrind or strace with an empty environment but for the few
// variables named here, on pipes or in the test kit's pseudo-terminal, and what the tools wrote
// read back: instructions are exact from run to run under callgrind, system calls under strace.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "bench/strace_log.hpp"

namespace pk {

// What every counted run gets as its whole environment; python3's hashes fixed, as they move its
// count from run to run otherwise.
inline const std::vector<std::string> kCountedEnvironment{"TERM=xterm-256color", "LANG=C.UTF-8",
                                                          "PATH=/usr/bin:/bin", "PYTHONHASHSEED=0"};

// The tool or interpreter `name` in the counted runs' PATH, not the caller's (where a shim may
// stand for it); throws when it is not there.
std::string countedTool(const std::string& name);

// `program` (its path first) under callgrind, its profile written to `profile`; vgdb may reach it.
std::vector<std::string> underCallgrind(const std::string& profile,
                                        const std::vector<std::string>& program);
// `program` under strace, its calls written to `log` for readStraceLog.
std::vector<std::string> underStrace(const std::string& log,
                                     const std::vector<std::string>& program);

// The instructions callgrind counted in a profile (or a part dumped from it); throws when there
// is none.
long long instructionsIn(const std::string& profile);
// The `functions` functions that ran the most instructions themselves in a profile, "name count"
// each, with callgrind_annotate; a part dumped after a zero leaves out the frames that were
// active then, which it charges with the whole.
std::string whereInstructionsGo(const std::string& profile, int functions);
// A callgrind command ("zero", "dump") sent through vgdb to the running program `pid`, which
// carries it out even while it waits in a system call; throws when vgdb fails.
void tellCallgrind(pid_t pid, const std::string& command);

// `command` on pipes in `directory` with kCountedEnvironment alone; throws when it does not exit
// with status 0.
void runCounted(const std::vector<std::string>& command, const std::string& directory);

// The instructions of `program` run to its end on pipes in `directory`; `scratch` is where the
// profile goes.
long long countInstructions(const std::vector<std::string>& program, const std::string& directory,
                            const std::string& scratch);
// The system calls of the same.
std::vector<SystemCall> countCalls(const std::vector<std::string>& program,
                                   const std::string& directory, const std::string& scratch);

}  // namespace pk
