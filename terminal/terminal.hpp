// The terminal under the console: raw input with the signal keys kept, the full-screen mode, the
// key source (bytes decoded into keys, a lone Esc told apart by a short wait) and the output of
// rendered frames. It is the only unit that does terminal I/O, and it puts everything back.
#pragma once

#include <termios.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "console/text_console.hpp"
#include "terminal/key_decoder.hpp"
#include "terminal/renderer.hpp"
#include "terminal/terminal_guards.hpp"

namespace pk {

class Terminal {
 public:
  Terminal(int inputFd, int outputFd);
  ~Terminal();  // restores whatever is still changed
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // Saves the settings, installs the signal handlers, makes input raw (signal keys kept).
  // Pending input is kept, so keys typed before start-up reach the first prompt. Without the
  // handlers the terminal could not be put back on every way out: when they cannot be installed
  // it returns false with nothing changed, and startFailure() says why.
  [[nodiscard]] bool start();
  const std::string& startFailure() const { return startFailure_; }
  // Leaves the full-screen mode, shows the cursor, puts back the saved settings, removes the
  // signal handlers: every guard undone, the last made first. Idempotent.
  void restore();

  // The console's seam, bound to this terminal.
  ConsoleIo io();

  // The errno of the write that the output refused for good while it was still there (a full
  // device, say); 0 when everything was shown or the terminal went away.
  int outputFailure() const { return outputFailure_; }
  // Whether the full screen was taken and not yet left.
  bool fullScreenShown() const { return fullScreen_.has_value(); }

  // The smallest terminal the screen is shown on: the model's row 25 is left out on 24 rows.
  static constexpr int kMinimumRows = kScrollRows;
  // How long a lone Esc waits for the rest of a sequence.
  static constexpr int kEscapeWaitMs = 25;
  // Once a terminating signal has arrived, how long a write waits for a terminal that takes no
  // output before the rest of the output is given up.
  static constexpr int kFinalWriteWaitMs = 200;

 private:
  static ConsoleIo::FetchResult fetchKeys(void* context, std::deque<KeyPress>& queue, bool wait);
  static void presentModel(void* context, TextConsole& console);
  static void enterTextMode(void* context);
  static void restoreTerminal(void* context);

  static void queue(void* context, std::string_view bytes);
  void takeTerminal();  // raw mode and, once in text mode, the full screen
  // Raw mode; `inForce`: the input's settings until now, null when unknown.
  void takeRawMode(const struct termios* inForce);
  void readLineFeed();
  void takeFullScreen();
  void flush();  // sends the frame that waits
  void releaseTerminal();
  bool handleSignals(ConsoleIo::FetchResult& result, std::deque<KeyPress>& queue);
  void suspend(std::deque<KeyPress>& queue);
  void decode(char* bytes, std::size_t length, std::deque<KeyPress>& queue);
  void readAvailable(std::deque<KeyPress>& queue);
  void repaint();
  void show(TextConsole& console);
  void show(TextConsole& console, int scrolls);  // a frame now, the model's scrolls already taken
  void showDeferredBlank();
  std::string smallTerminalNotice() const;
  void send(std::string_view bytes);
  void openWriter();
  void waitWritable();
  bool writableBeforeTheEnd();
  void readSize();

  int in_;
  int out_;
  // The output terminal opened again, non-blocking (its own open file description, so the
  // shell's stays as it was): a write the terminal does not take returns, and the program waits
  // for room and for signals in one poll. -1 where the output is no terminal or cannot be opened
  // again; then each write waits in that poll first.
  int writer_ = -1;
  bool inputIsTerminal_ = false;
  bool outputIsTerminal_ = false;
  bool started_ = false;
  bool textMode_ = false;  // the program is in its text mode, so the terminal shows full screen
  bool outputDead_ = false;
  int outputFailure_ = 0;
  bool endOfInput_ = false;
  bool inTmux_ = false;      // where the status line takes a row, which the notice says
  std::string noticeShown_;  // the notice on the terminal now, if any
  int rows_ = 25;
  int columns_ = 80;
  // Bytes at the front of the input that arrived while Enter became a line feed (ICRNL): before
  // start-up, or while the terminal was handed back; in them a line feed is Enter again.
  std::size_t cookedBytes_ = 0;
  // The terminal's suspend key (Ctrl-Z), read as a byte in raw mode; disabled when there is none.
  cc_t suspendKey_ = _POSIX_VDISABLE;
  bool suspendTyped_ = false;  // read since the input was last looked at
  struct termios saved_ {};
  KeyDecoder decoder_;
  Renderer renderer_;
  TextConsole* lastModel_ = nullptr;
  // The last model presented is blank and not yet sent: the way out sends its own fixed sequence
  // in place of the frame; a wait for keys sends the frame. `blankScrolls_`: taken with it.
  bool blankDeferred_ = false;
  int blankScrolls_ = 0;
  std::string frame_;  // bytes not yet sent
  std::string startFailure_;
  // The changes made, in the order they are made; restore() undoes them in reverse.
  std::optional<SignalHandlers> handlers_;
  std::optional<RawMode> raw_;
  std::optional<FullScreen> fullScreen_;
};

}  // namespace pk
