// The tests' side of the held copy of the program (tests/held/held_calls.cpp): the two FIFOs, the
// environment that says where the copy stops, the wait until it is held there and the release.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "tests/support/pty_session.hpp"
#include "tests/support/temp_dir.hpp"

namespace pk::test {

class HeldPoint {
 public:
  // `point` as the interposer names it ("raw-settings", "suspend-handler"), held at its
  // `occurrence`th time. Throws std::runtime_error when the FIFOs cannot be made.
  HeldPoint(std::string_view point, int occurrence);
  ~HeldPoint();
  HeldPoint(const HeldPoint&) = delete;
  HeldPoint& operator=(const HeldPoint&) = delete;

  // The variables to add to StartOptions::env of the held copy.
  std::vector<std::string> env() const;
  // Pumps the session until the program is held at the point.
  [[nodiscard]] ::testing::AssertionResult waitHeld(PtySession& s);
  // Lets it go on.
  void release();

 private:
  TempDir dir_;
  std::string at_;
  int heldFd_ = -1;
};

}  // namespace pk::test
