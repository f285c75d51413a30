// Pictures of the console model's screen for the tests of what the charts draw: rows written in
// ASCII, with stand-ins for the code page 437 characters of the chart.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pk::test {

// A full 80-column row from a picture in which # is 219 (a bar), v 25 and ^ 24 (the arrows), | 195,
// ` 192, - 196 and + 194 (the frame); blank-padded.
std::string screenRow(std::string_view picture);

// The lines of a raw-string picture, the newline right after its opening quote dropped.
std::vector<std::string_view> pictureLines(std::string_view picture);

}  // namespace pk::test
