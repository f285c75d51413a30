// Entries read in blocks through the table's getdents, each block walked by its records' lengths.
#include "log/directory_names.hpp"

#include <dirent.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "log/system_calls.hpp"

namespace pk {

int namesInDirectory(int fd, std::vector<std::string>& names) {
  // Aligned as the kernel writes its records, each starting on an 8-byte boundary.
  alignas(struct dirent64) std::array<char, 32 * 1024> block;
  for (;;) {
    const ssize_t got =
        retryInterrupted([&] { return systemCalls().getdents(fd, block.data(), block.size()); });
    if (got < 0) return errno;
    if (got == 0) return 0;
    for (ssize_t at = 0; at < got;) {
      struct dirent64 entry;
      std::memcpy(&entry, block.data() + at, offsetof(struct dirent64, d_name));
      const std::string_view name(block.data() + at + offsetof(struct dirent64, d_name));
      if (name != "." && name != "..") names.emplace_back(name);
      at += entry.d_reclen;
    }
  }
}

}  // namespace pk
