// Runs of the curses peer: the frame sequence replayed into a file, for its bytes per frame; and
// the whole-process start-up race of our binary against the peer in pseudo-terminals.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "bench/bench_frame.hpp"

namespace pk {

// The bytes the peer sends for each frame; empty if it failed.
std::vector<std::size_t> peerFrameBytes(const std::string& peer, const std::string& directory,
                                        const std::vector<BenchFrame>& frames);

struct StartUpRace {
  bool ok = false;
  int runs = 0;
  double oursMs = 0;  // medians
  double peerMs = 0;
};

// Each program started `runs` times in turn with "q" and Enter typed ahead: ours runs to its
// first full menu and quits; the peer shows `menuFrame` and quits on "q".
StartUpRace raceStartUp(const std::string& ours, const std::string& peer,
                        const std::string& directory, const BenchFrame& menuFrame, int runs);

}  // namespace pk
