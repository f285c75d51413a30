// Random changes to a console's screen: the common ones, then those the test added.
#include "tests/support/random_changes.hpp"

#include <string>
#include <utility>

namespace pk::test {

// Every draw, including those made by added changes, goes through pick and so takes from one
// engine. Adding or removing a draw anywhere therefore shifts all the changes after it for the
// same seed.
RandomChanges::RandomChanges(unsigned seed, int rows, int columns, int lastBackground,
                             std::vector<Change> added)
    : random_(seed),
      rows_(rows),
      columns_(columns),
      lastBackground_(lastBackground),
      added_(std::move(added)) {}

int RandomChanges::pick(int low, int high) {
  return std::uniform_int_distribution<int>(low, high)(random_);
}

void RandomChanges::changeSome(TextConsole& model) {
  constexpr int kCommon = 6;
  for (int i = pick(1, 12); i > 0; --i) {
    // With two added changes the draw runs from 0 to 7: 0 to 5 are the cases below, while 6 and 7
    // reach the default as added_[0] and added_[1].
    const int which = pick(0, kCommon - 1 + static_cast<int>(added_.size()));
    switch (which) {
      case 0:
        model.placeCursor(pick(1, rows_), pick(1, columns_));
        break;
      case 1:
        model.setColors(pick(0, 31), pick(0, lastBackground_));
        break;
      case 2: {
        std::string text;
        for (int k = pick(1, 90); k > 0; --k)
          text += static_cast<char>(pick(0, 255));
        model.writeText(text);
        break;
      }
      case 3:
        model.endLine();
        break;
      case 4:
        // The other nine draws in ten use up a change without touching the model.
        if (pick(0, 9) == 0) model.clearScreen();
        break;
      case 5:
        model.setCursorVisible(pick(0, 1) == 1);
        break;
      default:
        added_[static_cast<std::size_t>(which - kCommon)](model, *this);
        break;
    }
  }
}

}  // namespace pk::test
