// The README's Layout table against the build: every room that CMakeLists.txt makes is listed
// with its folder and library, so that a new room cannot land unexplained.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

namespace {

const std::filesystem::path kSource = std::filesystem::path(__FILE__).parent_path() / "../..";

std::string textOf(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(ReadmeLayout, ListsEveryRoomTheBuildMakes) {
  const std::string build = textOf(kSource / "CMakeLists.txt");
  const std::string readme = textOf(kSource / "README.md");
  ASSERT_FALSE(readme.empty());
  const std::regex room(R"(\npacekeeper_room\(([a-z/]+))");
  int rooms = 0;
  for (auto it = std::sregex_iterator(build.begin(), build.end(), room);
       it != std::sregex_iterator(); ++it, ++rooms) {
    const std::string name = (*it)[1];
    std::string id = name;
    std::replace(id.begin(), id.end(), '/', '_');
    const std::string row = "| `" + name + "/` | `pk_" + id + "` |";
    EXPECT_NE(readme.find(row), std::string::npos) << row;
  }
  EXPECT_GE(rooms, 14);  // the seven of the diary and those of pklog, as the build has them now
}

}  // namespace
