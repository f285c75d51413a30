// Two real Syncthing instances on this machine that share one folder, for the tests of the diary
// in a synced folder: each with a home and a folder of its own (two machines), reached on the
// loopback interface only, with no discovery, relays, NAT traversal, usage reports or upgrades.
// Driven through their REST API: the folder paused and resumed, scans forced, and a wait until
// both hold the same files. Failures are std::runtime_error values that carry the instances' logs.
#pragma once

#include <sys/types.h>

#include <array>
#include <chrono>
#include <string>

namespace pk::test {

// The syncthing program, or empty when it is not installed.
std::string syncthingBinary();

class SyncthingPair {
 public:
  // Started under `root` (an empty directory the caller owns) and connected to each other.
  SyncthingPair(const std::string& binary, const std::string& root);
  ~SyncthingPair();
  SyncthingPair(const SyncthingPair&) = delete;
  SyncthingPair& operator=(const SyncthingPair&) = delete;

  // The shared folder as side 0 or 1 holds it.
  const std::string& folder(int side) const { return sides_[side].folder; }
  // The device id of side 0 or 1, as its conflict copies end: its first seven characters.
  std::string shortDeviceId(int side) const { return sides_[side].deviceId.substr(0, 7); }

  // While the folder is paused on both sides, neither scans it nor sends or takes a change: what
  // each writes meanwhile meets the other's only at the resume, as two machines apart do. Pausing
  // the folder, not the devices, keeps the connection: a resumed device is dialled again only at
  // the next reconnection interval, about 25 seconds later.
  void pauseFolder();
  void resumeFolder();

  // Scans both sides and waits, polling, until each has pulled all the other has and knows the
  // other's latest change; throws after `deadline`.
  void waitInSync(std::chrono::milliseconds deadline = std::chrono::seconds(40));

  // Both instances' logs, for a failure's message.
  std::string logs() const;

 private:
  struct Side {
    std::string home, folder, deviceId, apiKey;
    int guiPort = 0, listenPort = 0;
    pid_t pid = -1;
  };

  void writeConfig(int side) const;
  void start(int side);
  std::string request(int side, const std::string& method, const std::string& path,
                      const std::string& body = {}) const;
  bool inSync() const;
  void scanBoth(std::chrono::steady_clock::time_point until) const;
  void setFolderPaused(bool paused);
  [[noreturn]] void fail(const std::string& what) const;

  std::string binary_;
  std::array<Side, 2> sides_;
};

}  // namespace pk::test
