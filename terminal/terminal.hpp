// The terminal under the console: raw input with the signal keys kept, the full-screen mode, the
// key source (bytes decoded into keys, a lone Esc told apart by a short wait) and the output of
// rendered frames. It is the only unit that does terminal I/O, and it puts everything back.
#pragma once

#include <termios.h>

#include <string>

#include "console/text_console.hpp"
#include "terminal/key_decoder.hpp"
#include "terminal/renderer.hpp"

namespace pk {

class Terminal {
 public:
  Terminal(int inputFd, int outputFd);
  ~Terminal();  // restores whatever is still changed
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // Saves the settings, makes input raw (signal keys kept), installs the signal handlers.
  // Pending input is kept, so keys typed before start-up reach the first prompt.
  void start();
  // Leaves the full-screen mode, shows the cursor, puts back the saved settings. Idempotent.
  void restore();

  // The console's seam, bound to this terminal.
  ConsoleIo io();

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

  void takeTerminal();  // raw mode and, once in text mode, the full screen
  void releaseTerminal();
  bool handleSignals(ConsoleIo::FetchResult& result);
  void repaint();
  void show(TextConsole& console);
  std::string smallTerminalNotice() const;
  void send(std::string_view bytes);
  bool writableBeforeTheEnd();
  void readSize();

  int in_;
  int out_;
  bool inputIsTerminal_ = false;
  bool outputIsTerminal_ = false;
  bool started_ = false;
  bool rawActive_ = false;
  bool fullScreen_ = false;  // the program is in its text mode
  bool fullScreenShown_ = false;
  bool outputDead_ = false;
  bool endOfInput_ = false;
  std::string noticeShown_;  // the notice on the terminal now, if any
  int rows_ = 25;
  int columns_ = 80;
  std::size_t typedBeforeStart_ = 0;
  struct termios saved_ {};
  KeyDecoder decoder_;
  Renderer renderer_;
  TextConsole* lastModel_ = nullptr;
  std::string frame_;
};

}  // namespace pk
