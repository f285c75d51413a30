// Reading the terminal's description through libtinfo (setupterm, tigetflag, tigetstr and
// nothing else of ncurses) and the locale's name from the environment. The description is
// released at once: only the copied values live on.
#include "terminal/terminal_description.hpp"

#include <malloc.h>
#include <term.h>

#include <cctype>
#include <cstdlib>
#include <new>
#include <string_view>

namespace pk {

namespace {

// What setupterm may need at once, with room to spare: some 30 KB in all for xterm-256color (the
// file read, its tables and their copies), and a compiled description is at most 32 KB. It stays
// below the 128 KB from which glibc maps a block of its own rather than taking it from the heap.
constexpr std::size_t kDescriptionReserve = 96 * 1024;

// libtinfo does not check every allocation it makes and dies of a failed one, so the memory it
// will take is asked for first, through operator new: when it is not there, the new handler ends
// the run as any other lack of memory does. The block is freed at once, for setupterm, which
// needs well under a third of it, to take; the start-up is single-threaded, so nothing else takes
// it between. The heap keeps it: glibc would give its top back to the system at the free, only
// for setupterm to ask for it again, and pages never touched cost no memory.
void reserveForDescription() {
  constexpr int kKeptTop = 1024 * 1024;
  mallopt(M_TRIM_THRESHOLD, kKeptTop);
  void* volatile reserve = ::operator new(kDescriptionReserve);  // volatile: not elided
  ::operator delete(reserve);
}

// The value of a string capability, if the description has it.
bool stringCapability(const char* name, std::string& value) {
  const char* text = tigetstr(name);
  if (text == nullptr || text == reinterpret_cast<const char*>(-1)) return false;
  value = withoutPadding(text);
  return true;
}

}  // namespace

bool localeIsUtf8(const char* lcAll, const char* lcCtype, const char* lang) {
  const char* name = "C";
  for (const char* candidate : {lcAll, lcCtype, lang}) {
    if (candidate != nullptr && *candidate != '\0') {
      name = candidate;
      break;
    }
  }
  // language[_territory][.codeset][@modifier]: the codeset compared without case or dashes. A
  // name that is a codeset alone ("UTF-8", as some systems set LC_CTYPE) counts as one.
  const std::string_view whole(name);
  const std::size_t dot = whole.find('.');
  std::string_view codeset = dot == std::string_view::npos ? whole : whole.substr(dot + 1);
  codeset = codeset.substr(0, codeset.find('@'));
  std::string folded;
  for (const char c : codeset) {
    if (c != '-' && c != '_')
      folded += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return folded == "utf8";
}

std::string withoutPadding(std::string_view capability) {
  std::string out;
  for (std::size_t i = 0; i < capability.size(); ++i) {
    if (capability[i] == '$' && i + 1 < capability.size() && capability[i + 1] == '<') {
      const std::size_t end = capability.find('>', i + 2);
      if (end != std::string_view::npos) {
        i = end;
        continue;
      }
    }
    out += capability[i];
  }
  return out;
}

TerminalCapabilities describeTerminal() {
  TerminalCapabilities capabilities;
  capabilities.utf8 =
      localeIsUtf8(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"));
  // The descriptor is only used to ask for the window size, which the terminal reads itself:
  // -1 keeps setupterm from touching any terminal. An error code is asked for, so that a
  // missing description is reported here and does not end the program.
  int error = 0;
  reserveForDescription();
  if (setupterm(nullptr, -1, &error) != 0) return capabilities;  // 0: OK
  capabilities.backgroundErase = tigetflag("bce") > 0;
  const int colours = tigetnum("colors");
  std::string bold;
  capabilities.brightByBold =
      colours > 0 && colours < 16 && stringCapability("bold", bold) && bold == "\x1b[1m";
  std::string enter;
  std::string exit;
  std::string pairs;
  const bool hasEnter = stringCapability("smacs", enter);
  stringCapability("rmacs", exit);
  const bool hasPairs = stringCapability("acsc", pairs);
  // A description that names no line-drawing set at all keeps the VT100's; one that names its
  // pairs without a shift sends them as they are.
  if (hasPairs || hasEnter) {
    capabilities.enterLineDrawing = enter;
    capabilities.exitLineDrawing = exit;
    capabilities.lineDrawingPairs = hasPairs ? pairs : std::string(kVt100LineDrawingPairs);
    stringCapability("enacs", capabilities.enableLineDrawing);
  }
  std::string cursor;
  if (stringCapability("civis", cursor)) capabilities.hideCursor = cursor;
  if (stringCapability("cnorm", cursor)) capabilities.showCursor = cursor;
  std::string setColour;
  if (stringCapability("Cs", setColour) && stringCapability("Cr", capabilities.resetCursorColour)) {
    const char* set = tiparm(setColour.c_str(), kCursorColour);
    if (set != nullptr) capabilities.setCursorColour = set;
  }
  if (capabilities.setCursorColour.empty()) {
    capabilities.resetCursorColour.clear();
    // The rxvt family draws its cursor in its default foreground unless told a colour, and its
    // descriptions do not say how to tell it one.
    const char* name = std::getenv("TERM");
    capabilities.drawnCursor = name != nullptr && std::string_view(name).starts_with("rxvt");
  }
  del_curterm(cur_term);
  return capabilities;
}

}  // namespace pk
