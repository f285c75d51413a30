// Each instance's configuration is written whole by the kit (only its key and certificate come
// from `syncthing generate`), so that nothing in it reaches past the loopback interface. Side 0
// alone dials side 1, which is started first: two instances dialling each other at once can drop
// both connections and wait out a reconnection interval.
#include "tests/support/syncthing_pair.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "tests/support/pipe_run.hpp"

extern char** environ;

namespace pk::test {

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kFolderId = "diary";
// Between two polls of the REST API.
constexpr auto kPollPause = std::chrono::milliseconds(50);

void sleepFor(std::chrono::milliseconds length) {
  timespec rest{0, static_cast<long>(std::chrono::nanoseconds(length).count())};
  while (::nanosleep(&rest, &rest) != 0 && errno == EINTR) {
  }
}

// A port nothing listens on now, on the loopback interface.
int freeLoopbackPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                     ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
  ::close(fd);
  if (!bound) throw std::runtime_error(std::string("bind: ") + std::strerror(errno));
  return ntohs(address.sin_port);
}

void makeDirectory(const std::string& path) {
  if (::mkdir(path.c_str(), 0700) != 0)
    throw std::runtime_error("mkdir " + path + ": " + std::strerror(errno));
}

std::string readWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

nlohmann::json parsed(const std::string& body) {
  return nlohmann::json::parse(body);
}

}  // namespace

std::string syncthingBinary() {
  const std::string found = findInPath("syncthing");
  return found.find('/') != std::string::npos && ::access(found.c_str(), X_OK) == 0 ? found : "";
}

SyncthingPair::SyncthingPair(const std::string& binary, const std::string& root) : binary_(binary) {
  std::random_device random;
  for (int side = 0; side < 2; ++side) {
    Side& s = sides_[side];
    const std::string name = side == 0 ? "a" : "b";
    s.home = root + "/syncthing-" + name;
    s.folder = root + "/machine-" + name;
    makeDirectory(s.home);
    makeDirectory(s.folder);
    makeDirectory(s.folder + "/.stfolder");  // the mark that the folder is there to sync
    const RunResult generated = runProgram(
        binary_, {"generate", "--home=" + s.home, "--no-default-folder", "--skip-port-probing"});
    const std::string said = generated.out + generated.err;
    const std::size_t at = said.find("Device ID: ");
    if (generated.status != 0 || at == std::string::npos)
      throw std::runtime_error("syncthing generate: " + said);
    s.deviceId = said.substr(at + 11, said.find('\n', at) - at - 11);
    s.apiKey = "pk-" + std::to_string(random()) + std::to_string(random());
    s.guiPort = freeLoopbackPort();
    s.listenPort = freeLoopbackPort();
  }
  writeConfig(0);
  writeConfig(1);
  const Clock::time_point until = Clock::now() + std::chrono::seconds(30);
  for (const int side : {1, 0}) {
    start(side);
    for (;;) {
      try {
        request(side, "GET", "/rest/system/ping");
        break;
      } catch (const std::runtime_error&) {
        if (Clock::now() > until) fail("no answer on the REST API");
      }
      sleepFor(kPollPause);
    }
  }
  for (;;) {
    bool connected = true;
    for (int side = 0; side < 2; ++side) {
      const nlohmann::json connections = parsed(request(side, "GET", "/rest/system/connections"));
      connected = connected &&
                  connections["connections"][sides_[1 - side].deviceId].value("connected", false);
    }
    if (connected) break;
    if (Clock::now() > until) fail("the two instances did not connect");
    sleepFor(kPollPause);
  }
}

SyncthingPair::~SyncthingPair() {
  for (const Side& s : sides_) {
    if (s.pid > 0) ::kill(s.pid, SIGTERM);
  }
  for (const Side& s : sides_) {
    if (s.pid <= 0) continue;
    const Clock::time_point until = Clock::now() + std::chrono::seconds(10);
    while (::waitpid(s.pid, nullptr, WNOHANG) == 0) {
      if (Clock::now() > until) {
        ::kill(s.pid, SIGKILL);
        ::waitpid(s.pid, nullptr, 0);
        break;
      }
      sleepFor(std::chrono::milliseconds(20));
    }
  }
}

void SyncthingPair::writeConfig(int side) const {
  const Side& me = sides_[side];
  const Side& peer = sides_[1 - side];
  // Side 1 is never dialled from here: "dynamic" without any discovery is no address at all.
  const std::string peerAddress =
      side == 0 ? "tcp://127.0.0.1:" + std::to_string(peer.listenPort) : "dynamic";
  std::ofstream config(me.home + "/config.xml", std::ios::trunc);
  // A short rescan interval and no watcher of the folder: a change is picked up within two
  // seconds without one, and at once by the scans the tests ask for. maxConflicts is given as
  // the default configuration would: left out of a folder written by hand it reads as 0, no
  // conflict copies at all.
  config << "<configuration version=\"36\">\n"
         << " <folder id=\"" << kFolderId << "\" label=\"diary\" path=\"" << me.folder
         << "\" type=\"sendreceive\" rescanIntervalS=\"2\" fsWatcherEnabled=\"false\">\n"
         << "  <device id=\"" << me.deviceId << "\"></device>\n"
         << "  <device id=\"" << peer.deviceId << "\"></device>\n"
         << "  <maxConflicts>10</maxConflicts>\n"
         << "  <markerName>.stfolder</markerName>\n"
         << " </folder>\n"
         << " <device id=\"" << me.deviceId << "\" name=\"side" << side << "\">"
         << "<address>dynamic</address></device>\n"
         << " <device id=\"" << peer.deviceId << "\" name=\"side" << 1 - side << "\">"
         << "<address>" << peerAddress << "</address></device>\n"
         << " <gui enabled=\"true\" tls=\"false\"><address>127.0.0.1:" << me.guiPort
         << "</address><apikey>" << me.apiKey << "</apikey></gui>\n"
         << " <options>\n"
         << "  <listenAddress>tcp://127.0.0.1:" << me.listenPort << "</listenAddress>\n"
         << "  <globalAnnounceEnabled>false</globalAnnounceEnabled>\n"
         << "  <localAnnounceEnabled>false</localAnnounceEnabled>\n"
         << "  <relaysEnabled>false</relaysEnabled>\n"
         << "  <natEnabled>false</natEnabled>\n"
         << "  <stunServer></stunServer>\n"
         << "  <startBrowser>false</startBrowser>\n"
         << "  <urAccepted>-1</urAccepted>\n"
         << "  <autoUpgradeIntervalH>0</autoUpgradeIntervalH>\n"
         << "  <crashReportingEnabled>false</crashReportingEnabled>\n"
         << "  <reconnectionIntervalS>5</reconnectionIntervalS>\n"
         << "  <setLowPriority>false</setLowPriority>\n"
         << " </options>\n"
         << "</configuration>\n";
  if (!config.flush()) throw std::runtime_error("cannot write " + me.home + "/config.xml");
}

void SyncthingPair::start(int side) {
  Side& s = sides_[side];
  // Everything the child needs is made before the fork: after it, only calls safe there.
  std::vector<std::string> args{binary_,        "serve",        "--home=" + s.home, "--no-browser",
                                "--no-restart", "--no-upgrade", "--logflags=0"};
  std::vector<std::string> environment{"HOME=" + s.home, "STNOUPGRADE=1", "STNORESTART=1"};
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view entry = *e;
    if (!entry.starts_with("HOME=") && !entry.starts_with("ST")) environment.emplace_back(entry);
  }
  std::vector<char*> argv, envp;
  for (std::string& a : args)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  for (std::string& e : environment)
    envp.push_back(e.data());
  envp.push_back(nullptr);
  const std::string logPath = s.home + "/syncthing.log";
  const int log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const int nothing = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (log < 0 || nothing < 0) throw std::runtime_error("cannot open " + logPath);
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Ended with the test, should the test end without its destructor.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent) ::_exit(127);
    ::dup2(nothing, 0);
    ::dup2(log, 1);
    ::dup2(log, 2);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(log);
  ::close(nothing);
  if (pid < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
  s.pid = pid;
}

// HTTP/1.0, one request a connection: the server answers with the whole body and closes, never
// in chunks.
std::string SyncthingPair::request(int side, const std::string& method, const std::string& path,
                                   const std::string& body) const {
  const Side& s = sides_[side];
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
  const timeval limit{15, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(s.guiPort));
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    const int failure = errno;
    ::close(fd);
    throw std::runtime_error(std::string("connect: ") + std::strerror(failure));
  }
  const std::string sent =
      method + " " + path + " HTTP/1.0\r\nHost: 127.0.0.1:" + std::to_string(s.guiPort) +
      "\r\nX-API-Key: " + s.apiKey +
      "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
      "\r\n\r\n" + body;
  std::string answer;
  bool whole =
      ::send(fd, sent.data(), sent.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(sent.size());
  char buffer[8192];
  for (ssize_t n; whole && (n = ::recv(fd, buffer, sizeof buffer, 0)) != 0;) {
    if (n < 0) {
      if (errno == EINTR) continue;
      whole = false;
      break;
    }
    answer.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  const std::size_t end = answer.find("\r\n\r\n");
  if (!whole || end == std::string::npos || answer.size() < 12)
    throw std::runtime_error(method + " " + path + ": no whole answer");
  const std::string status = answer.substr(9, 3);
  if (status[0] != '2')
    throw std::runtime_error(method + " " + path + ": " + answer.substr(0, answer.find('\r')) +
                             ": " + answer.substr(end + 4));
  return answer.substr(end + 4);
}

void SyncthingPair::setFolderPaused(bool paused) {
  for (int side = 0; side < 2; ++side) {
    request(side, "PATCH", std::string("/rest/config/folders/") + kFolderId,
            paused ? R"({"paused":true})" : R"({"paused":false})");
  }
}

void SyncthingPair::pauseFolder() {
  setFolderPaused(true);
}

void SyncthingPair::resumeFolder() {
  setFolderPaused(false);
}

// A scan asked for through the API returns once it is done; a folder that has only just been
// resumed refuses it until it runs again.
void SyncthingPair::scanBoth(Clock::time_point until) const {
  for (int side = 0; side < 2; ++side) {
    for (;;) {
      try {
        request(side, "POST", std::string("/rest/db/scan?folder=") + kFolderId);
        break;
      } catch (const std::runtime_error& error) {
        if (Clock::now() > until) fail(std::string("no scan: ") + error.what());
      }
      sleepFor(kPollPause);
    }
  }
}

bool SyncthingPair::inSync() const {
  nlohmann::json status[2];
  for (int side = 0; side < 2; ++side)
    status[side] = parsed(request(side, "GET", std::string("/rest/db/status?folder=") + kFolderId));
  for (int side = 0; side < 2; ++side) {
    // The status can lag a pull under way, whose temporary file is then still in the folder.
    for (const auto& entry : std::filesystem::directory_iterator(folder(side)))
      if (entry.path().filename().string().starts_with(".syncthing.")) return false;
    const nlohmann::json& mine = status[side];
    if (mine.value("state", "") != "idle" || mine.value("needTotalItems", -1) != 0 ||
        mine.value("pullErrors", -1) != 0) {
      return false;
    }
    // What this side knows of the other: all of it pulled, up to the other's latest change.
    const nlohmann::json completion =
        parsed(request(side, "GET",
                       std::string("/rest/db/completion?folder=") + kFolderId +
                           "&device=" + sides_[1 - side].deviceId));
    if (completion.value("completion", 0.0) != 100.0 || completion.value("needItems", -1) != 0 ||
        completion.value("sequence", -1) != status[1 - side].value("sequence", -2)) {
      return false;
    }
  }
  return true;
}

void SyncthingPair::waitInSync(std::chrono::milliseconds deadline) {
  const Clock::time_point until = Clock::now() + deadline;
  for (;;) {
    // Scanned first, so that a change neither has looked at yet (a conflict copy just made) is
    // one the other still needs. Then asked again a moment later: one poll alone has been seen
    // to find the statuses settled while a pull was still under way.
    scanBoth(until);
    if (inSync()) {
      sleepFor(kPollPause * 2);
      if (inSync()) return;
    }
    if (Clock::now() > until) fail("the two folders did not come into sync");
    sleepFor(kPollPause * 2);
  }
}

std::string SyncthingPair::logs() const {
  std::string text;
  for (int side = 0; side < 2; ++side)
    text += "--- syncthing side " + std::to_string(side) + " (" + sides_[side].home + ")\n" +
            readWhole(sides_[side].home + "/syncthing.log");
  return text;
}

void SyncthingPair::fail(const std::string& what) const {
  throw std::runtime_error(what + "\n" + logs());
}

}  // namespace pk::test
