// A reader given the same text whole and in small pieces must come to the same outcome: what a
// chunk boundary changes is a fault of the reader, and the fuzzer's finding.
#pragma once

#include <cstdlib>
#include <string_view>

#include "tests/support/pieces_source.hpp"

namespace pk::fuzz {

// `outcome` reads a TextSource and returns what it made of it, comparable with !=.
template <typename Outcome>
void requireSameInPieces(std::string_view text, Outcome outcome) {
  pk::test::PiecesSource whole(text, text.size() + 1);
  pk::test::PiecesSource pieces(text, text.size() % 7 + 1);
  if (outcome(whole) != outcome(pieces)) std::abort();
}

}  // namespace pk::fuzz
