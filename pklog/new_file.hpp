// Files pklog makes beside the log (exports, backups): written under a temporary name, synced,
// then given their name, so that a failure leaves no half-written file behind.
#pragma once

#include <string>

namespace pk::pklog {

// Writes the content to a new file that then takes the path's name, replacing a file of that
// name.
void writeWholeFile(const std::string& path, const std::string& content);

// Copies everything the descriptor reads, from its start, to a new file in the directory named
// `stem` + ".log", or `stem` + "-2.log" and so on when that name is taken; never replaces a
// file. Returns the new file's path.
std::string copyToNewFile(int sourceFd, const std::string& directory, const std::string& stem);

}  // namespace pk::pklog
