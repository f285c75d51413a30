// The whole-process start-up race: our binary, the minimal ncurses peer and the floor, each started
// in turn in a pseudo-terminal with "q" and Enter typed ahead, timed from the spawn to the reaped
// exit. The floor is handed the bytes our binary sends, the peer our start-up frame.
#pragma once

#include <string>
#include <vector>

#include "bench/bench_frame.hpp"

namespace pk {

struct StartUpRace {
  bool ok = false;
  int runs = 0;
  double oursMs = 0;  // medians
  double peerMs = 0;
  double floorMs = 0;
  double describedFloorMs = 0;  // the floor that also reads the description: the reference
};

// The minimal peer's arguments that draw `frame`; empty when the frame holds what the peer
// cannot draw (a glyph beyond ASCII, a blink, more than nine colour pairs).
std::vector<std::string> minimalPeerArguments(const BenchFrame& frame);

// Each program `runs` times in turn, after a warm-up; all must have shown the menu, and ours and
// the floors the same bytes.
StartUpRace raceStartUp(const std::string& ours, const std::string& peer, const std::string& floor,
                        const std::string& describedFloor, const std::string& directory,
                        const BenchFrame& menuFrame, int runs);

}  // namespace pk
