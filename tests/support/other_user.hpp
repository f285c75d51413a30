// Running a program as another user wherever the clone is: a build tree inside a directory that
// only its owner may enter (a 0700 temporary directory, root's home) holds binaries that no other
// user can reach, so another user runs a copy kept in a directory that everyone can search.
#pragma once

#include <optional>
#include <string>

namespace pk::test {

// A copy of `program` that every user can execute, made once per test process and removed at its
// exit. None when no such place can be had; `why` then says why, for the test's skip.
std::optional<std::string> copyForOtherUsers(const std::string& program,
                                             std::string* why = nullptr);

}  // namespace pk::test
