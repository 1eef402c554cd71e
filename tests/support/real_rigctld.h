// Debian's own rigctld (hamlib's dummy rig, model 1) on a free loopback port, and
// rigctl (model 2, the network client) run against it: the real programs.
#pragma once

#include <unistd.h>

#include <string>
#include <vector>

#include "support/real_rotctld.h"

namespace tarvex::test {

class RealRigctld {
 public:
  RealRigctld() { start(); }
  // Starts it again on the same port (after stop), as a daemon restarted by its user.
  bool start() {
    for (int attempt = 0; attempt < 3 && !up_; ++attempt) {
      if (port_ == 0 || attempt > 0) port_ = free_loopback_port();
      proc_ = ChildProcess();
      if (proc_.start({"rigctld", "-m", "1", "-T", "127.0.0.1", "-t", std::to_string(port_)}) != 0) return false;
      up_ = port_accepts(port_, 5000);
    }
    return up_;
  }
  void stop() {
    proc_.kill();
    proc_.wait_for(5000);
    up_ = false;
  }
  bool up() const { return up_; }
  int port() const { return port_; }

 private:
  ChildProcess proc_;
  int port_ = 0;
  bool up_ = false;
};

// rigctl -m 2 -r 127.0.0.1:PORT ARGS...: its exit status and standard output.
inline RotctlResult run_rigctl(int port, const std::vector<std::string>& args) {
  return run_hamlib_client("rigctl", port, args);
}

// One command straight to the daemon, its first answer line. (rigctl -m 2 answers "i"
// with VFO A's frequency whatever the split; the daemon itself gives VFO B's.)
inline std::string rig_query_once(int port, const std::string& cmd) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a {};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  std::string line;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::write(fd, cmd.data(), cmd.size()) == static_cast<ssize_t>(cmd.size())) {
    char c = 0;
    while (line.size() < 200 && ::read(fd, &c, 1) == 1 && c != '\n') line += c;
  }
  ::close(fd);
  return line;
}

// The daemon serves each client on its own thread; on a loaded machine a fresh
// connection may be dropped before it answers: ask again a few times.
inline std::string rig_query(int port, const std::string& cmd) {
  std::string line;
  for (int attempt = 0; attempt < 5 && line.empty(); ++attempt) {
    if (attempt > 0) ::usleep(100000);
    line = rig_query_once(port, cmd);
  }
  return line;
}

// The dummy rig's frequency as rigctl reads it back; 0 when it cannot be read.
inline double rig_frequency(int port) {
  const RotctlResult r = run_rigctl(port, {"f"});
  return r.status == 0 ? std::atof(r.out.c_str()) : 0.0;
}

}  // namespace tarvex::test
