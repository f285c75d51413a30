// Pictures turned into the model's rows.
#include "tests/support/screen_picture.hpp"

namespace pk::test {

// Turns ASCII drawings into the bytes of console rows. The tables kStandIns and kCodes are matched
// by position, so they must keep the same length and order.
std::string screenRow(std::string_view picture) {
  constexpr std::string_view kStandIns = "#v^|`-+";
  constexpr unsigned char kCodes[] = {219, 25, 24, 195, 192, 196, 194};
  constexpr std::size_t kColumns = 80;
  std::string row(kColumns, ' ');
  for (std::size_t i = 0; i < picture.size() && i < row.size(); ++i) {
    const std::size_t which = kStandIns.find(picture[i]);
    row[i] = which == std::string_view::npos ? picture[i] : static_cast<char>(kCodes[which]);
  }
  return row;
}

std::vector<std::string_view> pictureLines(std::string_view picture) {
  std::vector<std::string_view> lines;
  if (!picture.empty() && picture.front() == '\n') picture.remove_prefix(1);
  // A final newline adds no empty line, but one in the middle does: "a\n\nb\n" gives "a", "" and
  // "b". The views point into the caller's text, which must outlive them.
  while (!picture.empty()) {
    const std::size_t end = picture.find('\n');
    lines.push_back(picture.substr(0, end));
    if (end == std::string_view::npos) break;
    picture.remove_prefix(end + 1);
  }
  return lines;
}

}  // namespace pk::test
