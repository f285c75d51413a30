// Random changes to a console's screen, for the tests that feed the renderer's frames into an
// emulator: cursor moves, colours, text of any byte, line ends, clears and the cursor shown or
// hidden, each test adding the changes its own case needs. A seed makes every run the same.
#pragma once

#include <functional>
#include <random>
#include <vector>

#include "console/text_console.hpp"

namespace pk::test {

class RandomChanges {
 public:
  // One of the changes a test adds to the common ones, drawing from the same numbers.
  using Change = std::function<void(TextConsole&, RandomChanges&)>;

  // Backgrounds are drawn from 0 to lastBackground.
  RandomChanges(unsigned seed, int rows, int columns, int lastBackground,
                std::vector<Change> added = {});

  // From 1 to 12 changes made to the model, each the next random one.
  void changeSome(TextConsole& model);
  // A number from low to high, both included.
  int pick(int low, int high);

 private:
  std::mt19937 random_;
  int rows_;
  int columns_;
  int lastBackground_;
  std::vector<Change> added_;
};

}  // namespace pk::test
