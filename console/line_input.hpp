// Prompted line input: the prompt, one typed line with its few editing keys, and the answer taken
// from it as text or as a whole number.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pk {

inline constexpr std::size_t kMaxLineLength = 255;

// The typed line, as entered (printable ASCII only, at most 255 characters).
std::string editLine();

// The first answer field of a line: leading blanks dropped, a quoted text or the text up to the
// first comma.
std::string answerField(std::string_view line);

std::string askText(std::string_view prompt, bool withQuestionMark);
std::int16_t askNumber(std::string_view prompt);

}  // namespace pk
