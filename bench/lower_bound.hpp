// The least any renderer must send for a frame: the UTF-8 bytes of the glyphs that change, that is
// of every non-blank cell that looks different from what the terminal shows. Cursor moves,
// colours, erasing and scrolling count nothing.
#pragma once

#include <cstddef>

#include "console/text_console.hpp"

namespace pk {

// The screen a terminal shows before the first frame: blank, black.
Screen blankScreen();

// `shown` is what the terminal shows; when the model scrolled `scrolls` rows since, the cheaper
// of comparing as it stands and comparing after rows 1 to 24 have moved up, the rows scrolled
// in taken as blank.
std::size_t glyphBytesChanged(const Screen& shown, const Screen& next, int scrolls);

}  // namespace pk
