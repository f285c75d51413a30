// The peer's replay: fork, exec, wait.
#include "bench/peer_runs.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

namespace pk {

// Lets a child process write all its results to files under `directory`, then reads back only the
// counts file. A frame file that cannot be written, a failed fork or any exit other than 0 gives
// an empty result.
std::vector<std::size_t> peerFrameBytes(const std::string& peer, const std::string& directory,
                                        const std::vector<BenchFrame>& frames) {
  const std::string framesPath = directory + "/frames.bin";
  const std::string outputPath = directory + "/curses-output.bin";
  const std::string countsPath = directory + "/curses-counts.txt";
  if (!writeFrames(framesPath, frames)) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    execl(peer.c_str(), peer.c_str(), "replay", framesPath.c_str(), outputPath.c_str(),
          countsPath.c_str(), static_cast<char*>(nullptr));
    // Leaves without flushing stdio buffers copied from the parent, which would otherwise be
    // written twice.
    _exit(127);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0) {
    return {};
  }
  std::ifstream counts(countsPath);
  std::vector<std::size_t> bytes;
  std::size_t previous = 0;
  // The file holds running totals: 100 250 260 becomes 100, 150 and 10 bytes.
  for (std::size_t total = 0; counts >> total;) {
    bytes.push_back(total - previous);
    previous = total;
  }
  if (bytes.size() != frames.size()) return {};
  return bytes;
}

}  // namespace pk
