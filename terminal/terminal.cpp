// The terminal layer: termios, the full-screen mode, reading and decoding keys without busy
// waiting, acting on recorded signals, and writing each frame in one call.
#include "terminal/terminal.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

#include "terminal/signals.hpp"
#include "terminal/terminal_description.hpp"

namespace pk {

Terminal::Terminal(int inputFd, int outputFd) : in_(inputFd), out_(outputFd) {}

Terminal::~Terminal() {
  restore();
}

bool Terminal::start() {
  if (started_) return true;
  // A descriptor is a terminal when it has settings: one call says both.
  inputIsTerminal_ = getTermios(in_, saved_);
  const char* tmux = std::getenv("TMUX");
  inTmux_ = tmux != nullptr && *tmux != '\0';
  if (inputIsTerminal_) suspendKey_ = saved_.c_cc[VSUSP];
  decoder_ = KeyDecoder(!inputIsTerminal_);
  // The description first: the crash handlers need this terminal's way out (its cursor shown and
  // its colour put back) ready.
  renderer_.setTerminal(describeTerminal());
  handlers_.emplace(out_, renderer_.leaveUnknownBytes(), in_, inputIsTerminal_ ? &saved_ : nullptr);
  if (!handlers_->installed()) {
    startFailure_ = std::string("cannot install the signal handlers: ") + std::strerror(errno);
    handlers_.reset();
    return false;
  }
  started_ = true;
  // The settings just read are those in force.
  takeRawMode(inputIsTerminal_ ? &saved_ : nullptr);
  readLineFeed();
  openWriter();
  readSize();
  return true;
}

namespace {

// The writer of the terminal on `out`, opened once and kept for the life of the process: the
// terminal a program shows on is its terminal to the end, and the exit closes it.
int writerFor(int out) {
  static int opened = -1;
  static int openedFor = -1;
  if (out != openedFor) {
    if (opened >= 0) close(opened);
    const std::string path = "/proc/self/fd/" + std::to_string(out);
    opened = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    openedFor = opened >= 0 ? out : -1;
  }
  return opened;
}

}  // namespace

void Terminal::openWriter() {
  writer_ = outputIsTerminal_ ? writerFor(out_) : -1;
  if (writer_ >= 0) setCrashOutput(writer_);
}

void Terminal::takeTerminal() {
  struct termios inForce {};
  takeRawMode(inputIsTerminal_ && getTermios(in_, inForce) ? &inForce : nullptr);
  readLineFeed();
  takeFullScreen();
}

namespace {

struct termios rawSettings(const struct termios& saved) {
  struct termios raw = saved;
  // No break-to-interrupt, no CR/NL translation, no parity strip, no Ctrl-S/Ctrl-Q flow control:
  // every key reaches the program as typed.
  raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INLCR | IGNCR | ISTRIP | IXON);
  // The program places every character itself.
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_cflag |= CS8;
  // No echo, no line buffering, no Ctrl-V. ISIG stays for the break key (Ctrl-C), whose signal
  // also discards the keys typed ahead of it; Ctrl-\ is an ordinary key, as every other control
  // key is. The suspend key comes as a byte, read in order with the keys before and after it: as
  // a signal key it would throw away the keys typed ahead of it that were not yet read.
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN);
  raw.c_cc[VQUIT] = _POSIX_VDISABLE;
  raw.c_cc[VSUSP] = _POSIX_VDISABLE;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return raw;
}

}  // namespace

void Terminal::takeRawMode(const struct termios* inForce) {
  if (!inputIsTerminal_) return;
  if (raw_) {
    raw_->takeAgain();
  } else {
    raw_.emplace(in_, rawSettings(saved_), saved_);
  }
  // Keys queued until now arrived under the settings that were in force: under ICRNL (cooked, as
  // before start-up or while the terminal was handed back) Enter came as a line feed.
  int pending = 0;
  if (inForce != nullptr && (inForce->c_iflag & ICRNL) != 0 &&
      ioctl(in_, FIONREAD, &pending) == 0) {
    cookedBytes_ = static_cast<std::size_t>(std::max(pending, 0));
  }
}

void Terminal::readLineFeed() {
  // From the settings in force once input is raw (when both are the same terminal, that is what
  // output goes through), not from those asked for: a change can be refused or interrupted.
  struct termios output {};
  outputIsTerminal_ = getTermios(out_, output);
  if (outputIsTerminal_) {
    renderer_.setLineFeedReturns((output.c_oflag & OPOST) != 0 && (output.c_oflag & ONLCR) != 0);
  }
}

void Terminal::takeFullScreen() {
  if (textMode_ && !fullScreen_) {
    fullScreen_.emplace(frame_, renderer_.enterBytes(), renderer_.leaveUnknownBytes(),
                        &Terminal::queue, this);
    renderer_.enteredFullScreen();
  }
}

void Terminal::queue(void* context, std::string_view bytes) {
  static_cast<Terminal*>(context)->frame_ += bytes;
}

void Terminal::flush() {
  showDeferredBlank();
  if (!frame_.empty()) send(std::exchange(frame_, {}));
}

void Terminal::releaseTerminal() {
  if (fullScreen_ && blankDeferred_) {
    // The quit's blank screen: not painted to be left at once, but left by the fixed sequence.
    blankDeferred_ = false;
    blankScrolls_ = 0;
    renderer_.invalidate();
    frame_ += renderer_.leaveBlankBytes();
    fullScreen_->forget();
    fullScreen_.reset();
    noticeShown_.clear();
  } else if (fullScreen_) {
    // What the renderer knows of the screen decides where the cursor is left; the guard then has
    // nothing left to send.
    renderer_.leave(frame_);
    fullScreen_->forget();
    fullScreen_.reset();
    noticeShown_.clear();
  }
  // The frame still waiting and the bytes that leave the full screen, in one write, before the
  // settings go back.
  flush();
  raw_.reset();
}

void Terminal::restore() {
  if (!started_) return;
  releaseTerminal();
  textMode_ = false;
  handlers_.reset();
  writer_ = -1;
  started_ = false;
}

ConsoleIo Terminal::io() {
  ConsoleIo io;
  io.context = this;
  io.fetchKeys = &Terminal::fetchKeys;
  io.present = &Terminal::presentModel;
  io.enterTextMode = &Terminal::enterTextMode;
  io.restore = &Terminal::restoreTerminal;
  return io;
}

void Terminal::enterTextMode(void* context) {
  auto* self = static_cast<Terminal*>(context);
  self->textMode_ = true;
  // Input is raw since start(): only the full screen is new.
  self->takeFullScreen();
}

void Terminal::restoreTerminal(void* context) {
  static_cast<Terminal*>(context)->restore();
}

void Terminal::presentModel(void* context, TextConsole& console) {
  auto* self = static_cast<Terminal*>(context);
  self->lastModel_ = &console;
  self->show(console);
}

void Terminal::readSize() {
  struct winsize size {};
  if (ioctl(out_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    rows_ = size.ws_row;
    columns_ = size.ws_col;
  } else {
    rows_ = kRows;
    columns_ = kColumns;
  }
  // 24 rows are enough: only the chart's axis title is on row 25.
  renderer_.setShownRows(std::min(rows_, kRows));
}

namespace {

// Every cell the same blank: what the screen is once cleared, as the program leaves it.
bool isBlank(const Screen& cells) {
  static_assert(sizeof(Cell) == 4 && std::has_unique_object_representations_v<Cell>);
  const Cell& first = cells.front();
  return (first.character == ' ' || first.character == 0) &&
         std::memcmp(cells.data(), cells.data() + 1, (cells.size() - 1) * sizeof(Cell)) == 0;
}

}  // namespace

void Terminal::showDeferredBlank() {
  if (!blankDeferred_) return;
  blankDeferred_ = false;
  if (lastModel_ != nullptr) show(*lastModel_, std::exchange(blankScrolls_, 0));
}

void Terminal::show(TextConsole& console) {
  if (!fullScreen_) return;
  if (isBlank(console.cells())) {
    // Left at once, as on the quit, it needs no frame of its own: held until the program next
    // waits for keys.
    blankDeferred_ = true;
    blankScrolls_ += console.takeScrolls();
    return;
  }
  blankDeferred_ = false;
  show(console, console.takeScrolls() + std::exchange(blankScrolls_, 0));
}

void Terminal::show(TextConsole& console, int scrolls) {
  if (fullScreen_) {
    if (rows_ < kMinimumRows || columns_ < kColumns) {
      // Too small for the screen: a notice in its place until the terminal grows. The model
      // goes on changing with the keys; the screen is painted whole once there is room.
      std::string notice = smallTerminalNotice();
      if (notice != noticeShown_) {
        frame_ += notice;
        noticeShown_ = std::move(notice);
      }
      renderer_.invalidate();
    } else {
      noticeShown_.clear();
      renderer_.render(console, scrolls, frame_);
    }
  }
  // Sent when the program next waits for keys or leaves, which it does right after presenting:
  // so the last frame goes out with the bytes that leave the full screen.
}

namespace {

// "1 column", "14 rows": a count and its noun, kept on one line.
std::string countOf(int count, const char* one, const char* many, char keptBlank) {
  return std::to_string(count) + keptBlank + (count == 1 ? one : many);
}

}  // namespace

// The notice: what size is needed, how to get it and how to leave, its words wrapped to the width
// (autowrap is off) and its paragraphs apart where the rows allow; the cursor hidden while it
// stands.
std::string Terminal::smallTerminalNotice() const {
  // A size or a count is one word: its blanks are marked until the lines are made.
  constexpr char kKeptBlank = '\x01';
  std::string needed = "pacekeeper needs a window of " + std::to_string(kColumns) + kKeptBlank +
                       'x' + kKeptBlank + std::to_string(kMinimumRows) + ": make it ";
  const int wider = std::max(kColumns - columns_, 0);
  const int taller = std::max(kMinimumRows - rows_, 0);
  if (wider > 0) needed += countOf(wider, "column", "columns", kKeptBlank) + " wider";
  if (wider > 0 && taller > 0) needed += " and ";
  if (taller > 0) needed += countOf(taller, "row", "rows", kKeptBlank) + " taller";
  needed += '.';
  std::vector<std::string> paragraphs{needed};
  if (taller > 0 && inTmux_) paragraphs.emplace_back("In tmux the status line takes a row.");
  paragraphs.emplace_back("Q then Enter at the menu, or Ctrl-C, leaves.");

  const auto width = static_cast<std::size_t>(columns_);
  std::vector<std::vector<std::string>> wrapped;
  std::size_t lineCount = 0;
  for (const std::string& text : paragraphs) {
    std::vector<std::string> lines{""};
    std::size_t start = 0;
    while (start < text.size()) {
      std::size_t end = text.find(' ', start);
      if (end == std::string::npos) end = text.size();
      const std::string_view word(text.data() + start, end - start);
      if (!lines.back().empty() && lines.back().size() + 1 + word.size() > width)
        lines.emplace_back();
      if (!lines.back().empty()) lines.back() += ' ';
      lines.back() += word;
      start = end + 1;
    }
    lineCount += lines.size();
    wrapped.push_back(std::move(lines));
  }
  const bool apart = lineCount + wrapped.size() - 1 <= static_cast<std::size_t>(rows_);
  std::string out = "\x1b[0m";
  out += renderer_.hideCursorBytes();
  out += "\x1b[2J";
  int row = 0;
  for (const auto& lines : wrapped) {
    if (apart && row > 0) ++row;
    for (const std::string& text : lines) {
      if (++row > rows_) return out;
      std::string line = text.substr(0, width);
      std::replace(line.begin(), line.end(), kKeptBlank, ' ');
      out += "\x1b[" + std::to_string(row) + ";1H" + line;
    }
  }
  return out;
}

void Terminal::repaint() {
  renderer_.invalidate();
  noticeShown_.clear();
  if (lastModel_ != nullptr) show(*lastModel_);
}

// Once a terminating signal has arrived: whether the terminal takes output within a short wait.
bool Terminal::writableBeforeTheEnd() {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(kFinalWriteWaitMs);
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    struct pollfd ready {
      writer_ >= 0 ? writer_ : out_, POLLOUT, 0
    };
    const int result = poll(&ready, 1, static_cast<int>(std::max<long long>(left, 0)));
    if (result > 0) return (ready.revents & POLLOUT) != 0;
    if (result == 0 || errno != EINTR) return false;
  }
}

// Until the terminal has room for output or a signal waits to be read, which is then recorded.
void Terminal::waitWritable() {
  struct pollfd fds[2] = {{writer_ >= 0 ? writer_ : out_, POLLOUT, 0}, {signalWakeFd(), POLLIN, 0}};
  if (poll(fds, fds[1].fd >= 0 ? 2 : 1, -1) > 0 && (fds[1].revents & POLLIN) != 0) {
    readSignalsForAWait();
  }
}

void Terminal::send(std::string_view bytes) {
  // Once the program is to end, a terminal that takes no output must not keep it from ending:
  // small pieces, each only when the terminal has room, and the rest given up when it has none.
  constexpr std::size_t kFinalPiece = 256;
  const int fd = writer_ >= 0 ? writer_ : out_;
  while (!bytes.empty() && !outputDead_) {
    // The signals are blocked: a write that waits for the terminal does not return for one, so
    // without the non-blocking writer the wait comes first, in the poll that also reads them.
    if (writer_ < 0 && terminationSignal() == 0) waitWritable();
    const bool ending = terminationSignal() != 0;
    if (ending && !writableBeforeTheEnd()) {
      outputDead_ = true;
      break;
    }
    const std::size_t size = ending ? std::min(bytes.size(), kFinalPiece) : bytes.size();
    const ssize_t written = write(fd, bytes.data(), size);
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else if (written < 0 && errno == EAGAIN) {
      if (terminationSignal() == 0) waitWritable();
    } else {
      // Nothing more can be shown; input ends too. A terminal that is gone (EIO, EPIPE) is the end
      // of input; any other refusal (a full device, say) is a failure the user must be told of.
      if (written < 0 && errno != EIO && errno != EPIPE) outputFailure_ = errno;
      outputDead_ = true;
    }
  }
}

void Terminal::decode(char* bytes, std::size_t length, std::deque<KeyPress>& queue) {
  for (std::size_t i = 0; i < length && cookedBytes_ > 0; ++i) {
    --cookedBytes_;
    if (bytes[i] == '\n') bytes[i] = '\r';
  }
  if (suspendKey_ != _POSIX_VDISABLE) {
    char* end = std::remove(bytes, bytes + length, static_cast<char>(suspendKey_));
    if (end != bytes + length) suspendTyped_ = true;
    length = static_cast<std::size_t>(end - bytes);
  }
  decoder_.feed(std::string_view(bytes, length), queue);
}

void Terminal::readAvailable(std::deque<KeyPress>& queue) {
  for (;;) {
    struct pollfd ready {
      in_, POLLIN, 0
    };
    if (poll(&ready, 1, 0) <= 0 || (ready.revents & POLLIN) == 0) return;
    char buffer[4096];
    const ssize_t count = read(in_, buffer, sizeof buffer);
    if (count <= 0) return;
    decode(buffer, static_cast<std::size_t>(count), queue);
  }
}

void Terminal::suspend(std::deque<KeyPress>& queue) {
  // Keys that came before the suspend are read now, as they were typed: whatever waits once the
  // terminal is back arrived under the settings in force meanwhile. A second suspend key among
  // them is this same suspend.
  readAvailable(queue);
  suspendTyped_ = false;
  releaseTerminal();
  suspendSelf();
  takeTerminal();
  readSize();
  repaint();
}

bool Terminal::handleSignals(ConsoleIo::FetchResult& result, std::deque<KeyPress>& queue) {
  const SignalEvents events = takeSignalEvents();
  if (events.terminate != 0) {
    result = {ConsoleIo::Fetch::Signal, events.terminate};
    return true;
  }
  if (events.suspend) {
    suspend(queue);
  } else if (events.resumed) {
    // Continued after a stop we did not ask for: meanwhile the shell may have put back its own
    // settings and left the alternate screen, so both are taken again.
    if (fullScreen_) fullScreen_->forget();
    fullScreen_.reset();
    takeTerminal();
    readSize();
    repaint();
  } else if (events.resized) {
    readSize();
    repaint();
  }
  // The break key: back to the console, which acts on its stop request.
  return events.interrupt;
}

ConsoleIo::FetchResult Terminal::fetchKeys(void* context, std::deque<KeyPress>& queue, bool wait) {
  auto* self = static_cast<Terminal*>(context);
  const std::size_t before = queue.size();
  ConsoleIo::FetchResult result;
  for (;;) {
    self->flush();
    if (self->endOfInput_ || self->outputDead_) {
      // A terminal that went away is often followed by its SIGHUP: that cause comes first.
      if (self->handleSignals(result, queue) || result.outcome == ConsoleIo::Fetch::Signal) {
        return result;
      }
      self->endOfInput_ = true;
      result.outcome =
          queue.size() > before ? ConsoleIo::Fetch::Keys : ConsoleIo::Fetch::EndOfInput;
      return result;
    }
    // Signals read while the program waited for anything else (the terminal to take output) are
    // acted on first: the poll would not wake for them again.
    const bool recorded = signalEventsWaiting();
    struct pollfd fds[2] = {{self->in_, POLLIN, 0}, {signalWakeFd(), POLLIN, 0}};
    const int timeout = !wait || recorded ? 0 : self->decoder_.pendingEscape() ? kEscapeWaitMs : -1;
    const int ready = recorded ? 0 : poll(fds, fds[1].fd >= 0 ? 2 : 1, timeout);
    if (ready < 0 && errno != EINTR) {
      self->endOfInput_ = true;
      continue;
    }
    if (recorded || ready < 0 || (fds[1].revents & POLLIN) != 0) {
      if (self->handleSignals(result, queue)) return result;
      if (result.outcome == ConsoleIo::Fetch::Signal) return result;
      // What the poll said of the input is stale now: a suspend read every key that was waiting,
      // and a read on the strength of it would block with those keys in the queue. Polled again.
      if (queue.size() > before) return result;
      continue;
    }
    if (ready > 0 && (fds[0].revents & POLLNVAL) != 0) {
      // No input at all (a closed descriptor): nothing will ever arrive.
      self->endOfInput_ = true;
      continue;
    }
    if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      char buffer[4096];
      const ssize_t count = read(self->in_, buffer, sizeof buffer);
      if (count > 0) {
        self->decode(buffer, static_cast<std::size_t>(count), queue);
        if (self->suspendTyped_) {
          // The keys before the suspend key are shown once the program is continued.
          self->suspend(queue);
          if (queue.size() > before) return result;
          continue;
        }
      } else if (count == 0 || (errno != EINTR && errno != EAGAIN)) {
        // End of input or a hung-up terminal: what was typed before still counts.
        self->decoder_.flushEscape(queue);
        self->endOfInput_ = true;
        continue;
      }
    } else if (ready == 0 && self->decoder_.pendingEscape()) {
      self->decoder_.flushEscape(queue);
    }
    if (!wait || queue.size() > before) return result;
  }
}

}  // namespace pk
