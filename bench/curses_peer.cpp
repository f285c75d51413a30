// The curses peer: a benchmark-only program that shows frames of our screen model through
// ncurses and its own update optimiser, to compare bytes with ours (the start-up race has a
// minimal peer of its own).
//   curses_peer replay FRAMES OUTPUT COUNTS  shows every frame with OUTPUT as the terminal and
//                                            writes the output size after each frame to COUNTS
#include <curses.h>
#include <sys/stat.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>

#include "bench/bench_frame.hpp"
#include "terminal/cp437.hpp"

namespace {

// PC colour number to ANSI colour index: black, blue, green, cyan, red, magenta, brown, grey.
constexpr short kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

short pairOf(int foreground, int background) {
  return static_cast<short>(1 + foreground * 8 + background);
}

bool isBlank(const pk::Cell& cell) {
  return cell.character == ' ' || cell.character == 0 || cell.character == 255;
}

// What a careful curses program sets up: colours, no echo, keys as typed, line feeds free for
// motion, line insert and delete for scrolling, and no update broken off for typed-ahead keys.
void setUpCurses() {
  start_color();
  for (int foreground = 0; foreground < 16; ++foreground) {
    for (int background = 0; background < 8; ++background) {
      const short ansi = static_cast<short>(foreground < 8 ? kAnsiOfPc[foreground]
                                                           : 8 + kAnsiOfPc[foreground - 8]);
      init_pair(pairOf(foreground, background), ansi, kAnsiOfPc[background]);
    }
  }
  cbreak();
  noecho();
  nonl();
  idlok(stdscr, TRUE);
  typeahead(-1);
}

cchar_t cellChar(const pk::Cell& cell) {
  const bool blank = isBlank(cell);
  wchar_t text[2] = {blank ? L' ' : static_cast<wchar_t>(pk::cp437CodePoint(cell.character)), 0};
  cchar_t out;
  // A blank's blink does not show; curses would count it as a difference.
  setcchar(&out, text, !blank && cell.blink ? A_BLINK : A_NORMAL,
           pairOf(cell.foreground, cell.background), nullptr);
  return out;
}

void showFrame(const pk::BenchFrame& frame) {
  // The commonest blank becomes the window's background, so that curses may erase with it.
  std::map<std::pair<int, int>, int> blanks;
  for (const pk::Cell& cell : frame.cells) {
    if (isBlank(cell)) ++blanks[{cell.foreground, cell.background}];
  }
  std::pair<int, int> common{7, 0};
  int most = -1;
  for (const auto& [look, count] : blanks) {
    if (count > most) {
      most = count;
      common = look;
    }
  }
  const cchar_t background = cellChar(pk::Cell{' ', static_cast<std::uint8_t>(common.first),
                                               static_cast<std::uint8_t>(common.second), false});
  wbkgrndset(stdscr, &background);

  cchar_t line[pk::kColumns + 1];
  for (int row = 0; row < pk::kRows; ++row) {
    for (int column = 0; column < pk::kColumns; ++column) {
      line[column] = cellChar(frame.cells[row * pk::kColumns + column]);
    }
    mvwadd_wchnstr(stdscr, row, 0, line, pk::kColumns);
  }
  if (frame.cursorVisible) {
    leaveok(stdscr, FALSE);
    curs_set(1);
    wmove(stdscr, frame.cursorRow - 1, frame.cursorColumn - 1);
  } else {
    leaveok(stdscr, TRUE);
    curs_set(0);
  }
  wrefresh(stdscr);
}

int replay(const char* framesPath, const char* outputPath, const char* countsPath) {
  std::vector<pk::BenchFrame> frames;
  if (!pk::readFrames(framesPath, frames)) return 2;
  // The output is a file, so the size comes from here.
  setenv("LINES", "25", 1);
  setenv("COLUMNS", "80", 1);
  std::FILE* output = std::fopen(outputPath, "w");
  std::FILE* input = std::fopen("/dev/null", "r");
  std::FILE* counts = std::fopen(countsPath, "w");
  if (output == nullptr || input == nullptr || counts == nullptr) return 2;
  SCREEN* screen = newterm("xterm-256color", output, input);
  if (screen == nullptr) return 2;
  setUpCurses();
  for (const pk::BenchFrame& frame : frames) {
    showFrame(frame);
    std::fflush(output);
    struct stat info {};
    if (fstat(fileno(output), &info) != 0) return 2;
    std::fprintf(counts, "%lld\n", static_cast<long long>(info.st_size));
  }
  endwin();
  delscreen(screen);
  std::fclose(output);
  std::fclose(input);
  return std::fclose(counts) == 0 ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "C.UTF-8");
  if (argc == 5 && std::strcmp(argv[1], "replay") == 0) return replay(argv[2], argv[3], argv[4]);
  std::fprintf(stderr, "usage: %s replay FRAMES OUTPUT COUNTS\n", argv[0]);
  return 2;
}
