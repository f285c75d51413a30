// Every regular file under a directory, in name order, depth first, without following a
// symbolic link anywhere: a link inside an export's folder is passed over, not read.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace pk::pklog {

struct WalkCount {
  std::size_t files = 0;
  std::size_t passedOver = 0;  // links, devices, pipes
};

// `onFile` is given each file open for reading (it takes the descriptor) and its path. A
// directory that cannot be read is a PklogError.
WalkCount walkDirectory(const std::string& path,
                        const std::function<void(int fd, const std::string& path)>& onFile);

}  // namespace pk::pklog
