// The writer's identity: FNV-1a over a fixed prefix, the source's text and the user's id. Not a
// secret, but the prefix makes it this program's own value rather than the machine id's hash
// that other programs might publish.
#include "log/write_identity.hpp"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <ctime>
#include <optional>
#include <string>

#include "log/descriptor.hpp"
#include "log/record_stamp.hpp"
#include "log/system_calls.hpp"

namespace pk {

namespace {

constexpr std::uint64_t kOffsetBasis = 0xcbf29ce484222325ull;
constexpr std::uint64_t kPrime = 0x100000001b3ull;
constexpr std::string_view kPrefix = "pacekeeper writer\n";
// Ample for a machine id (33 bytes) or a host name (at most 64).
constexpr std::size_t kMostRead = 256;

std::uint64_t hashed(std::uint64_t hash, std::string_view text) {
  for (const char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= kPrime;
  }
  return hash;
}

// Why a source is passed over for the next: it is not there, or not this user's to read. Any other
// failure (no descriptor left, say) leaves the identity unknown for this write rather than
// taking the next source's, which would name another writer.
bool isAbsent(int errnoValue) {
  return errnoValue == ENOENT || errnoValue == ENOTDIR || errnoValue == EACCES ||
         errnoValue == EISDIR;
}

struct Unreadable {};

// The file's text with its line end taken off; none when it is absent or holds nothing.
std::optional<std::string> firstLineOf(const char* path) {
  const SystemCalls& sys = systemCalls();
  const Descriptor file(
      retryInterrupted([&] { return sys.openat(AT_FDCWD, path, O_RDONLY | O_CLOEXEC, 0); }));
  if (file.get() < 0) {
    if (isAbsent(errno)) return std::nullopt;
    throw Unreadable{};
  }
  std::array<char, kMostRead> buffer{};
  std::size_t got = 0;
  while (got < buffer.size()) {
    const ssize_t n = retryInterrupted(
        [&] { return sys.read(file.get(), buffer.data() + got, buffer.size() - got); });
    if (n < 0) {
      if (isAbsent(errno)) return std::nullopt;
      throw Unreadable{};
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  std::string text(buffer.data(), got);
  text = text.substr(0, text.find('\n'));
  if (text.empty()) return std::nullopt;
  return text;
}

std::string machineSource() {
  for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
    if (std::optional<std::string> id = firstLineOf(path)) return *id;
  }
  std::array<char, kMostRead> name{};
  if (::gethostname(name.data(), name.size() - 1) == 0) return name.data();
  return {};
}

}  // namespace

std::uint64_t writerIdentityOf(std::string_view source, uid_t user) {
  std::uint64_t hash = hashed(hashed(kOffsetBasis, kPrefix), source.substr(0, source.find('\n')));
  hash = hashed(hash, "\n" + std::to_string(user));
  return hash != 0 ? hash : 1;
}

std::uint64_t thisWriter() {
  static std::uint64_t identity = 0;
  if (identity == 0) {
    try {
      identity = writerIdentityOf(machineSource(), ::getuid());
    } catch (const Unreadable&) {
      return 0;  // unknown this time; asked again at the next write
    }
  }
  return identity;
}

void markWrittenNow(RecordBytes& bytes, const RecordBytes& previous) {
  markWritten(bytes, previous, static_cast<std::int64_t>(std::time(nullptr)), thisWriter());
}

}  // namespace pk
