/* The floor: the least a program can do to show our screens on a terminal. Static C, no
 * library work at start-up: raw mode, each answer written in one call, the keys read, the
 * terminal put back. It is handed what to write, so that it sends our bytes exactly.
 *
 *   floor START QUIT-KEYS QUIT-BYTES [LOG OFFSETS [KEYS BYTES READS]...]
 *
 * START is written first. Then keys are read and gathered until they equal QUIT-KEYS, upon which
 * QUIT-BYTES are written and the floor ends, or the KEYS of the step whose turn it is, upon which
 * its BYTES are written; the steps take turns. A step whose READS is "1" first opens LOG and reads
 * one record of 128 bytes at each byte offset of OFFSETS (numbers separated by commas), as a chart
 * reads its window of days, then closes it.
 *
 * Built with PK_FLOOR_READS_DESCRIPTION it first reads the terminal's description as the program
 * does (the memory libtinfo will take asked for and given back, setupterm, the capabilities the
 * program reads, the cursor's colour made from its parameter, the description freed): the floor
 * of the same work, which the start-up is measured against. */
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

enum { kRecordSize = 128, kMaxOffsets = 64, kMaxKeys = 256 };

#ifdef PK_FLOOR_READS_DESCRIPTION
#include <term.h>

static void readDescription(void) {
  static const char* const kStrings[] = {"smacs", "rmacs", "acsc", "enacs",
                                         "civis", "cnorm", "Cr"};
  void* volatile reserve = malloc(96 * 1024);
  free(reserve);
  int error = 0;
  if (setupterm(NULL, -1, &error) != 0) return;
  (void)tigetflag("bce");
  for (size_t i = 0; i < sizeof kStrings / sizeof kStrings[0]; ++i)
    (void)tigetstr(kStrings[i]);
  const char* colour = tigetstr("Cs");
  if (colour != NULL && colour != (const char*)-1) (void)tiparm(colour, "#aaaaaa");
  del_curterm(cur_term);
}
#endif

static int writeAll(const char* bytes) {
  size_t left = strlen(bytes);
  while (left > 0) {
    const ssize_t written = write(STDOUT_FILENO, bytes, left);
    if (written <= 0) return 0;
    bytes += written;
    left -= (size_t)written;
  }
  return 1;
}

static int readRecords(const char* log, const long* offsets, int count) {
  char record[kRecordSize];
  const int fd = open(log, O_RDWR | O_CLOEXEC);
  if (fd < 0) return 0;
  for (int i = 0; i < count; ++i) {
    if (pread(fd, record, sizeof record, offsets[i]) < 0) {
      close(fd);
      return 0;
    }
  }
  close(fd);
  return 1;
}

int main(int argc, char** argv) {
  if (argc < 4 || (argc > 4 && (argc - 6) % 3 != 0)) return 2;
  const char* quitKeys = argv[2];
  const char* log = argc > 4 ? argv[4] : "";
  long offsets[kMaxOffsets];
  int offsetCount = 0;
  for (const char* at = argc > 4 ? argv[5] : ""; *at != '\0' && offsetCount < kMaxOffsets;) {
    char* end = NULL;
    offsets[offsetCount++] = strtol(at, &end, 10);
    at = *end == ',' ? end + 1 : end;
  }
  const int steps = argc > 4 ? (argc - 6) / 3 : 0;

#ifdef PK_FLOOR_READS_DESCRIPTION
  readDescription();
#endif
  /* The same raw mode as the program's: signal keys kept, everything else as typed. */
  struct termios saved;
  const int terminal = tcgetattr(STDIN_FILENO, &saved) == 0;
  if (terminal) {
    struct termios raw = saved;
    raw.c_iflag &= ~(tcflag_t)(BRKINT | ICRNL | INLCR | IGNCR | ISTRIP | IXON);
    raw.c_oflag &= ~(tcflag_t)OPOST;
    raw.c_cflag |= CS8;
    raw.c_lflag &= ~(tcflag_t)(ECHO | ICANON | IEXTEN);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  }
  int status = writeAll(argv[1]) ? 0 : 1;

  char keys[kMaxKeys];
  size_t have = 0;
  int step = 0;
  while (status == 0) {
    const ssize_t got = read(STDIN_FILENO, keys + have, sizeof keys - 1 - have);
    if (got <= 0) {
      status = 1;
      break;
    }
    have += (size_t)got;
    keys[have] = '\0';
    /* Typed ahead through a cooked terminal, Enter arrives as a line feed. */
    for (size_t i = 0; i < have; ++i) {
      if (keys[i] == '\n') keys[i] = '\r';
    }
    if (strcmp(keys, quitKeys) == 0) {
      if (!writeAll(argv[3])) status = 1;
      break;
    }
    if (steps == 0) continue;
    char** current = argv + 6 + 3 * step;
    if (strcmp(keys, current[0]) != 0) {
      if (have == sizeof keys - 1) status = 1;
      continue;
    }
    have = 0;
    if (strcmp(current[2], "1") == 0 && !readRecords(log, offsets, offsetCount)) status = 1;
    if (status == 0 && !writeAll(current[1])) status = 1;
    step = (step + 1) % steps;
  }
  if (terminal) tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  return status;
}
