// Reading strace's log: one call a line, "PID name(arguments) = result", where a call that
// another process's line interrupted ends "<unfinished ...>" and goes on in "<... name resumed>".
#include "bench/strace_log.hpp"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <utility>

namespace pk {

namespace {

// The arguments split at the commas outside strings, brackets and strace's <path> marks.
std::vector<std::string> splitArguments(const std::string& text) {
  // For example, 3</tmp/a,b>, "x, y", 4 gives three parts: the comma in the path is at depth 1 and
  // the one in the string is passed over as quoted.
  std::vector<std::string> parts;
  std::string part;
  int depth = 0;
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      part += c;
      // An escaped character is taken together with its backslash, so that \" does not end the
      // string.
      if (c == '\\' && i + 1 < text.size()) {
        part += text[++i];
      } else if (c == '"') {
        quoted = false;
      }
      continue;
    }
    if (c == '"') quoted = true;
    if (c == '(' || c == '[' || c == '{' || c == '<') ++depth;
    if (c == ')' || c == ']' || c == '}' || c == '>') --depth;
    if (c == ',' && depth == 0) {
      parts.push_back(part);
      part.clear();
      if (i + 1 < text.size() && text[i + 1] == ' ') ++i;
      continue;
    }
    part += c;
  }
  // Empty text gives no parts at all, so a call without arguments has an empty list.
  if (!part.empty()) parts.push_back(part);
  return parts;
}

SystemCall parseCall(const std::string& name, const std::string& arguments,
                     const std::string& result) {
  SystemCall call;
  call.name = name;
  call.arguments = splitArguments(arguments);
  if (!call.arguments.empty()) {
    std::string& first = call.arguments.front();
    const std::size_t open = first.find('<');
    // A first argument that is itself a string is left whole, since a < in it is part of its text.
    // Otherwise 3</tmp/log> is cut into the path /tmp/log and the argument 3.
    if (open != std::string::npos && first.back() == '>' && first[0] != '"') {
      call.path = first.substr(open + 1, first.size() - open - 2);
      first.resize(open);
    }
  }
  char* end = nullptr;
  const long long value = std::strtoll(result.c_str(), &end, 10);
  // A result of "?" has no digits, so strtoll stops where it began and the call gets -1, the same
  // as a failed call.
  call.result = end != result.c_str() ? value : -1;
  // A descriptor's path follows its number directly, as in 5</tmp/log>; after an error such as -1
  // ENOENT comes a space, and resultPath stays empty.
  if (end != result.c_str() && *end == '<') {
    const std::size_t close = result.find('>');
    if (close != std::string::npos)
      call.resultPath = result.substr(end - result.c_str() + 1, close - (end - result.c_str()) - 1);
  }
  return call;
}

// The line without its process id.
std::string withoutPid(const std::string& line) {
  std::size_t at = 0;
  while (at < line.size() && line[at] >= '0' && line[at] <= '9')
    ++at;
  if (at == 0) return line;
  while (at < line.size() && line[at] == ' ')
    ++at;
  return line.substr(at);
}

}  // namespace

// Decoding stops at the first unescaped quote, so the dots strace puts after a shortened string
// are not taken as bytes. Anything but a quoted second argument gives an empty text.
std::string SystemCall::text() const {
  if (arguments.size() < 2 || arguments[1].size() < 2 || arguments[1][0] != '"') return "";
  const std::string& quoted = arguments[1];
  std::string bytes;
  for (std::size_t i = 1; i < quoted.size() && quoted[i] != '"'; ++i) {
    if (quoted[i] != '\\' || i + 1 >= quoted.size()) {
      bytes += quoted[i];
      continue;
    }
    const char e = quoted[++i];
    // The two strings are matched by position: the character found at an index in kFrom stands for
    // the byte at that index in kTo.
    static const std::string kFrom = "nrtvf\\\"";
    static const std::string kTo = "\n\r\t\v\f\\\"";
    const std::size_t simple = kFrom.find(e);
    if (simple != std::string::npos) {
      bytes += kTo[simple];
    } else if (e >= '0' && e <= '7') {
      // An octal escape has one to three digits and ends early at anything else: \33[ gives 3,
      // then 3 * 8 + 3 = 27, and the bracket is left for the next turn.
      int value = e - '0';
      for (int n = 0;
           n < 2 && i + 1 < quoted.size() && quoted[i + 1] >= '0' && quoted[i + 1] <= '7'; ++n)
        value = value * 8 + (quoted[++i] - '0');
      bytes += static_cast<char>(value);
    } else if (e == 'x' && i + 2 < quoted.size()) {
      bytes += static_cast<char>(std::stoi(quoted.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      bytes += e;
    }
  }
  return bytes;
}

// Base 0 follows the prefix, so 0x10 is 16 and 0644 is 420. A symbolic name gives -1, which a
// caller cannot tell from an actual -1.
long long SystemCall::number(std::size_t index) const {
  if (index >= arguments.size()) return -1;
  char* end = nullptr;
  const long long value = std::strtoll(arguments[index].c_str(), &end, 0);
  return end != arguments[index].c_str() ? value : -1;
}

std::vector<SystemCall> readStraceLog(const std::string& file) {
  std::ifstream in(file);
  if (!in) throw std::runtime_error("cannot read the system calls in " + file);
  std::vector<SystemCall> calls;
  std::map<std::string, std::string> unfinished;  // by process id: the line so far
  std::string line;
  while (std::getline(in, line)) {
    // The process id is the key that joins the two halves of an interrupted call, as lines of
    // other processes may stand between them.
    const std::string pid = line.substr(0, line.find(' '));
    std::string body = withoutPid(line);
    if (body.rfind("---", 0) == 0 || body.rfind("+++", 0) == 0) continue;
    static const std::string kUnfinished = " <unfinished ...>";
    if (body.size() >= kUnfinished.size() &&
        body.compare(body.size() - kUnfinished.size(), kUnfinished.size(), kUnfinished) == 0) {
      unfinished[pid] = body.substr(0, body.size() - kUnfinished.size());
      continue;
    }
    if (body.rfind("<... ", 0) == 0) {
      const std::size_t resumed = body.find(" resumed>");
      if (resumed == std::string::npos) continue;
      // The 9 skips " resumed>", so the rest of the arguments and the result join the kept start,
      // and the whole is parsed below like an unbroken line.
      body = unfinished[pid] + body.substr(resumed + 9);
      unfinished.erase(pid);
    }
    const std::size_t open = body.find('(');
    if (open == std::string::npos) continue;
    // The result follows the closing parenthesis after padding: ")   = 1".
    std::size_t equals = body.rfind(" = ");
    std::size_t close = std::string::npos;
    while (equals != std::string::npos && equals > open) {
      std::size_t at = equals;
      while (at > open && body[at] == ' ')
        --at;
      if (body[at] == ')') {
        close = at;
        break;
      }
      equals = body.rfind(" = ", equals - 1);
    }
    if (close == std::string::npos) continue;
    std::size_t result = equals + 3;
    while (result < body.size() && body[result] == ' ')
      ++result;
    calls.push_back(parseCall(body.substr(0, open), body.substr(open + 1, close - open - 1),
                              body.substr(result)));
  }
  return calls;
}

// The range is half open, and `to` is cut to the number of calls, so the default counts to the end
// and a `from` beyond it gives an empty map.
std::map<std::string, int> byName(const std::vector<SystemCall>& calls, std::size_t from,
                                  std::size_t to) {
  std::map<std::string, int> counts;
  for (std::size_t i = from; i < std::min(to, calls.size()); ++i)
    ++counts[calls[i].name];
  return counts;
}

std::string byNameText(const std::map<std::string, int>& counts) {
  std::vector<std::pair<std::string, int>> sorted(counts.begin(), counts.end());
  // The map hands over the names in alphabetical order and the stable sort keeps it among equal
  // counts: close 2, ioctl 12, read 2 becomes "ioctl 12, close 2, read 2".
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  std::string text;
  for (const auto& [name, count] : sorted) {
    if (!text.empty()) text += ", ";
    text += name + " " + std::to_string(count);
  }
  return text;
}

// Names are compared whole, so that readlink, for one, is not counted as a read.
bool isRead(const SystemCall& call) {
  return call.name == "read" || call.name == "pread64" || call.name == "readv" ||
         call.name == "preadv" || call.name == "preadv2";
}

bool isWrite(const SystemCall& call) {
  return call.name == "write" || call.name == "pwrite64" || call.name == "writev" ||
         call.name == "pwritev" || call.name == "pwritev2";
}

bool isSync(const SystemCall& call) {
  return call.name == "fsync" || call.name == "fdatasync" || call.name == "sync_file_range";
}

// Only a descriptor's path is looked at, so opening /dev/tty by name does not count, while a later
// write to the descriptor does.
bool onTerminal(const SystemCall& call) {
  return call.path.rfind("/dev/pts/", 0) == 0 || call.path == "/dev/tty";
}

}  // namespace pk
