/* The minimal ncurses peer: what the shortest careful ncurses program does to show our start-up
 * menu and quit on "q" and Enter. The screen, a terminal, the colours it uses, the frame, the
 * keys, and back; nothing else is set up. It is handed the frame as its arguments, so that it draws
 * exactly our screen:
 *
 *   minimal_peer COLOURS CURSOR RUN...
 *
 * COLOURS: a pair of ANSI colour digits (foreground, background) per colour pair, pair 1 first,
 * pair 1 being the blank background; CURSOR: "RRCC" (row and column from 1), or "-" when hidden;
 * each RUN: "RRCCP" (row, column, pair digit) followed by its text. */
#include <curses.h>
#include <stdlib.h>
#include <string.h>

static int twoDigits(const char* at) {
  return (at[0] - '0') * 10 + (at[1] - '0');
}

/* An ANSI colour digit: 0-9, then a-f for 10-15. */
static short colour(char digit) {
  return (short)(digit <= '9' ? digit - '0' : 10 + digit - 'a');
}

int main(int argc, char** argv) {
  if (argc < 3 || strlen(argv[1]) % 2 != 0) return 2;
  if (newterm(NULL, stdout, stdin) == NULL) return 2;
  start_color();
  const size_t pairs = strlen(argv[1]) / 2;
  for (size_t pair = 0; pair < pairs; ++pair) {
    init_pair((short)(pair + 1), colour(argv[1][2 * pair]), colour(argv[1][2 * pair + 1]));
  }
  cbreak();
  noecho();
  /* Draw the whole frame even though the keys are already waiting. */
  typeahead(-1);
  bkgdset(COLOR_PAIR(1));
  erase();
  for (int i = 3; i < argc; ++i) {
    const char* run = argv[i];
    if (strlen(run) < 5) return 2;
    attrset(COLOR_PAIR(run[4] - '0'));
    mvaddstr(twoDigits(run) - 1, twoDigits(run + 2) - 1, run + 5);
  }
  if (strcmp(argv[2], "-") == 0) {
    curs_set(0);
  } else {
    move(twoDigits(argv[2]) - 1, twoDigits(argv[2] + 2) - 1);
  }
  refresh();
  for (int key = 0, quitting = 0; key != ERR;) {
    key = getch();
    if (quitting && (key == '\r' || key == '\n')) break;
    quitting = key == 'q';
  }
  endwin();
  return 0;
}
