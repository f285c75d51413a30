// A folder of activity files whose listing fails part way: the import stops and names the folder
// it could not read, instead of importing the files it did list. The failure is made by strace at
// the nth getdents64, from outside the program.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/pklog/pklog_run.hpp"
#include "tests/support/temp_dir.hpp"

namespace pk::test {
namespace {

TEST(PklogDirectoryListing, AListingThatFailsStopsTheImportByName) {
  // in is listed by getdents64 calls 1 and 2 (its entries, then its end), in/a by 3 and 4, in/b
  // by 5 and 6.
  const struct {
    int call;
    const char* named;
  } cases[] = {{1, "pklog: in: "}, {2, "pklog: in: "}, {5, "pklog: in/b: "}, {6, "pklog: in/b: "}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    TempDir dir;
    std::filesystem::create_directories(dir.file("in/a"));
    std::filesystem::create_directories(dir.file("in/b"));
    std::filesystem::copy_file(std::string(PKLOG_SAMPLES) + "/tcx/test.tcx",
                               dir.file("in/a/1.tcx"));
    std::filesystem::copy_file(std::string(PKLOG_SAMPLES) + "/tcx/sup_activity_1.tcx",
                               dir.file("in/b/2.tcx"));
    const RunResult run = runProgram(
        findInPath("strace"),
        {"-f", "-qq", "-o", "/dev/null", "-e", "trace=getdents64", "-e",
         "inject=getdents64:error=EIO:when=" + std::to_string(c.call), PKLOG_BINARY, "--year",
         "2012", "import", "--sport", "all", "in"},
        RunOptions{dir.path(), std::nullopt, {"ASAN_OPTIONS=detect_leaks=0"}, std::nullopt});
    if (run.status != 0 && run.err.find("ptrace") != std::string::npos) {
      GTEST_SKIP() << "strace cannot trace here: " << run.err;
    }
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_EQ(run.err, std::string(c.named) + "Input/output error\n");
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(std::filesystem::exists(dir.file("training.log")));
  }
}

}  // namespace
}  // namespace pk::test
