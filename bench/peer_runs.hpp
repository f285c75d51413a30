// Runs of the curses peer: the frame sequence replayed into a file, for its bytes per frame.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "bench/bench_frame.hpp"

namespace pk {

// The bytes the peer sends for each frame; empty if it failed.
std::vector<std::size_t> peerFrameBytes(const std::string& peer, const std::string& directory,
                                        const std::vector<BenchFrame>& frames);

}  // namespace pk
