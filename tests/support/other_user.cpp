// The copies of programs that other users run, in one directory everyone can search.
#include "tests/support/other_user.hpp"

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>

#include "tests/support/temp_dir.hpp"

namespace pk::test {

namespace fs = std::filesystem;

namespace {

// The first directory from `path` up to the root that others may not search; none when all may.
std::optional<fs::path> firstClosedDirectory(const fs::path& path) {
  for (fs::path dir = path;; dir = dir.parent_path()) {
    struct stat info {};
    if (::stat(dir.c_str(), &info) != 0 || (info.st_mode & S_IXOTH) == 0) return dir;
    if (dir == dir.root_path() || dir.parent_path() == dir) return std::nullopt;
  }
}

}  // namespace

std::optional<std::string> copyForOtherUsers(const std::string& program, std::string* why) {
  // Removed when the test process exits, with every copy in it.
  static std::unique_ptr<TempDir> place;
  static std::map<std::string, std::string> copies;
  auto say = [why](std::string text) {
    if (why != nullptr) *why = std::move(text);
    return std::nullopt;
  };
  if (auto known = copies.find(program); known != copies.end()) return known->second;
  try {
    if (!place) {
      place = std::make_unique<TempDir>();
      fs::permissions(place->path(), fs::perms(0755));
    }
    if (auto closed = firstClosedDirectory(place->path()))
      return say(closed->string() + " cannot be searched by other users");
    const std::string copy = place->file(fs::path(program).filename().string());
    fs::copy_file(program, copy, fs::copy_options::overwrite_existing);
    fs::permissions(copy, fs::perms(0755));
    return copies[program] = copy;
  } catch (const std::exception& error) {
    return say(std::string("no copy of ") + program + " for other users: " + error.what());
  }
}

}  // namespace pk::test
