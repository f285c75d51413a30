// pklog's manual as man shows it at 80 columns: each command's synopsis on one line of its own,
// the sections a user looks for, and no line (an example's least of all) wider than the page.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "tests/support/pipe_run.hpp"

namespace pk::test {
namespace {

RunResult manualAt80Columns() {
  return runProgram(
      "/usr/bin/man", {"-l", PKLOG_MANUAL},
      RunOptions{"", std::nullopt, {"MANWIDTH=80", "MANPAGER=cat", "PAGER=cat"}, std::nullopt});
}

TEST(PklogManual, EachCommandsSynopsisOnOneLine) {
  if (!std::filesystem::exists("/usr/bin/man")) GTEST_SKIP() << "no man to show the page";
  const RunResult shown = manualAt80Columns();
  ASSERT_EQ(shown.status, 0) << shown.err;
  std::vector<std::string> lines;
  std::istringstream text(shown.out);
  for (std::string line; std::getline(text, line);)
    lines.push_back(line.erase(line.find_last_not_of(' ') + 1));
  const std::string tags[] = {
      "       show [--from DATE] [--to DATE] [--all] [--all-years]",
      "       export [OPTIONS] [-o FILE]",
      "       import [OPTIONS] FILE|-",
      "       add DATE [OPTIONS]",
      "       summary [--by week|month|year] [--from DATE] [--to DATE] [--all-years]",
      "       backup [-d DIR]",
      "       plot MEASURE [OPTIONS] [-o FILE]",
      "       report [--target N] -o FILE",
      "ENVIRONMENT",
  };
  for (const std::string& tag : tags)
    EXPECT_NE(std::find(lines.begin(), lines.end(), tag), lines.end()) << tag << "\n" << shown.out;
  EXPECT_NE(shown.out.find("\nENVIRONMENT\n       TZ "), std::string::npos);
}

// Counted in characters: man writes a hyphen that a line break may take as U+2010.
TEST(PklogManual, EveryLineFitsIn80Columns) {
  if (!std::filesystem::exists("/usr/bin/man")) GTEST_SKIP() << "no man to show the page";
  const RunResult shown = manualAt80Columns();
  ASSERT_EQ(shown.status, 0) << shown.err;
  std::istringstream text(shown.out);
  for (std::string line; std::getline(text, line);) {
    const auto characters = std::count_if(line.begin(), line.end(), [](char c) {
      return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    });
    EXPECT_LE(characters, 80) << line;
  }
}

}  // namespace
}  // namespace pk::test
