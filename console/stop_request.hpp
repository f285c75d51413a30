// The break key's flag: set from the signal handler at any moment, read and cleared by the
// console at its check points.
#pragma once

#include <atomic>

namespace pk {

inline std::atomic<bool> stopRequest{false};
static_assert(std::atomic<bool>::is_always_lock_free,
              "the break key's flag is set from a signal handler");

}  // namespace pk
