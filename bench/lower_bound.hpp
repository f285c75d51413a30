// The least any renderer must send for a frame, in two bounds. The glyph bound: the UTF-8 bytes of
// the glyphs that change, that is of every non-blank cell that looks different from what the
// terminal shows; cursor moves, colours, erasing and scrolling count nothing. The move bound adds
// the cheapest cursor move from each changed glyph to the next (and to the cursor, when the frame
// shows one), chosen among the moves every terminal of ours knows: absolute and relative moves,
// carriage return, line feed, backspace, reverse index, or writing over the glyphs in between.
// Colours, erasing and scrolling still count nothing.
#pragma once

#include <cstddef>

#include "bench/bench_frame.hpp"
#include "console/text_console.hpp"

namespace pk {

// The screen a terminal shows before the first frame: blank, black.
Screen blankScreen();

// `shown` is what the terminal shows; when the model scrolled `scrolls` rows since, the cheaper
// of comparing as it stands and comparing after rows 1 to 24 have moved up, the rows scrolled
// in taken as blank.
std::size_t glyphBytesChanged(const Screen& shown, const Screen& next, int scrolls);

// The same with the moves; the cursor starts where `shown` shows it, or anywhere when `shown`
// hides it.
std::size_t glyphAndMoveBytes(const BenchFrame& shown, const BenchFrame& next, int scrolls);

}  // namespace pk
