// The bench's programs on the test kit's pseudo-terminal, as a user's terminal runs them: 80 x 25,
// TERM xterm-256color, a UTF-8 locale and nothing else in the environment, raw input with the
// signal keys kept; and the steps its timings are made of.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/pty_session.hpp"

namespace pk {

// With `screen` false the output is only kept, so that no emulator's work enters a timing.
test::StartOptions terminalRun(const std::string& path, const std::vector<std::string>& arguments,
                               const std::string& directory, std::string_view typedAhead = {},
                               bool screen = false);

// Types `keys` (none: only waits) and sets `output` to what came until it had been quiet for
// `quiet`; false if nothing came or the program ended.
bool quietStep(test::PtySession& session, std::string_view keys, std::chrono::milliseconds quiet,
               std::string& output);
// Waits until exactly `count` bytes more than `before` have come; false on a timeout, on more
// bytes or on the program's end.
bool readExactly(test::PtySession& session, std::size_t before, std::size_t count,
                 std::chrono::milliseconds timeout);
// "q" and Enter, then the exit; `output` gets what came after the keys. True on exit status 0.
bool quit(test::PtySession& session, std::string& output);

// One whole run, spawned, from the spawn to the reaped exit, in seconds, with all it wrote; -1 if
// it did not exit with status 0 or sent nothing.
double timedRun(const std::string& path, const std::vector<std::string>& arguments,
                std::string_view typedAhead, const std::string& directory, std::string& output);

}  // namespace pk
