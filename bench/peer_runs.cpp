// The peer's replay (fork, exec, wait) and the start-up race.
#include "bench/peer_runs.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "bench/pty_process.hpp"
#include "bench/statistics.hpp"

namespace pk {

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
  for (std::size_t total = 0; counts >> total;) {
    bytes.push_back(total - previous);
    previous = total;
  }
  if (bytes.size() != frames.size()) return {};
  return bytes;
}

StartUpRace raceStartUp(const std::string& ours, const std::string& peer,
                        const std::string& directory, const BenchFrame& menuFrame, int runs) {
  StartUpRace race;
  const std::string menuPath = directory + "/menu.bin";
  if (!writeFrames(menuPath, {menuFrame})) return race;
  const std::vector<std::string> peerArguments{"menu", menuPath};
  // Both must have drawn the menu; a run that did not counts as a failure.
  auto drewMenu = [](const std::string& output) {
    return output.find("PACEKEEPERLEDGER") != std::string::npos &&
           output.find("subjective health") != std::string::npos;
  };
  std::vector<double> oursSeconds;
  std::vector<double> peerSeconds;
  constexpr int kWarmUp = 10;
  for (int run = 0; run < kWarmUp + runs; ++run) {
    std::string ourOutput;
    std::string peerOutput;
    // In turn, so that a change in the machine's load falls on both alike.
    const double ourTime = timedRun(ours, {}, "q\r", directory, ourOutput);
    const double peerTime = timedRun(peer, peerArguments, "q\r", directory, peerOutput);
    if (ourTime < 0 || peerTime < 0 || !drewMenu(ourOutput) || !drewMenu(peerOutput)) return race;
    if (run < kWarmUp) continue;
    oursSeconds.push_back(ourTime);
    peerSeconds.push_back(peerTime);
  }
  race.ok = true;
  race.runs = runs;
  race.oursMs = median(oursSeconds) * 1e3;
  race.peerMs = median(peerSeconds) * 1e3;
  return race;
}

}  // namespace pk
