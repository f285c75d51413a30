// A directory's names, read through the system-call table: the one way the programs list a
// directory (the archives beside the log, an import's folder of activity files).
#pragma once

#include <string>
#include <vector>

namespace pk {

// The names in the open directory `fd`, "." and ".." left out, in the order the file system
// gives them. Returns 0, or the errno of the read that failed (the names then incomplete). The
// descriptor stays open.
int namesInDirectory(int fd, std::vector<std::string>& names);

}  // namespace pk
