// Fuzz target for the whole program, run in-process on random keys in a temporary directory:
// no crash, no sanitizer report, and any log it leaves is a whole number of records long.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <string>

#include "app/program.hpp"
#include "calendar/today_text.hpp"
#include "fuzz/fuzz_keys.hpp"
#include "log/record_format.hpp"
#include "log/training_log.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

std::deque<pk::KeyPress> gKeys;

pk::ConsoleIo::FetchResult fetchKeys(void*, std::deque<pk::KeyPress>& queue, bool) {
  if (gKeys.empty()) return {pk::ConsoleIo::Fetch::EndOfInput, 0};
  // A few keys at a time, as a terminal delivers them.
  for (int i = 0; i < 3 && !gKeys.empty(); ++i) {
    queue.push_back(gKeys.front());
    gKeys.pop_front();
  }
  return {};
}

pk::LocalDate fixedDate() {
  return {1988, 2, 29};
}

// One directory for the whole run, the current one, removed at the end.
void enterScratchDirectory() {
  static const pk::test::CurrentTempDir scratch;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  enterScratchDirectory();
  unlink(pk::kLogFileName);
  gKeys = pk::keysFromBytes(data, size);
  pk::Seams seams;
  seams.console.fetchKeys = fetchKeys;
  seams.dateSource = fixedDate;
  const pk::ProgramResult result = pk::runProgram(seams, -1);
  if (result.status != 0 && result.status != pk::kStatusRunTimeError) std::abort();
  struct stat info {};
  if (stat(pk::kLogFileName, &info) == 0 && info.st_size % pk::kRecordSize != 0) std::abort();
  if (pk::TrainingLog::isOpen()) std::abort();
  return 0;
}
