// Debian's own rotctld (hamlib's dummy rotator, model 1) on a free loopback port, and
// rotctl (model 2, the network client) run against a port; the real programs, never
// a stand-in.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/spawn.h"
#include "platform/timing.h"

extern char** environ;

namespace tarvex::test {

// A loopback port nobody listens on right now.
inline int free_loopback_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a {};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  return ntohs(a.sin_port);
}

// True once something accepts connections on the loopback `port` (waits up to `ms`).
inline bool port_accepts(int port, int ms) {
  for (const std::int64_t end = monotonic_ms() + ms; monotonic_ms() < end; sleep_ms(50)) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    if (ok) return true;
  }
  return false;
}

// rotctld -m 1 on loopback; `conf` goes to -C ("min_az=0,max_az=360").
class RealRotctld {
 public:
  explicit RealRotctld(const std::string& conf = {}) : conf_(conf) { start(); }
  // Starts it again on the same port (after stop), as a daemon restarted by its user.
  bool start() {
    for (int attempt = 0; attempt < 3 && !up_; ++attempt) {
      if (port_ == 0 || attempt > 0) port_ = free_loopback_port();
      std::vector<std::string> argv{"rotctld", "-m", "1", "-T", "127.0.0.1", "-t", std::to_string(port_)};
      if (!conf_.empty()) argv.insert(argv.end(), {"-C", conf_});
      proc_ = ChildProcess();
      if (proc_.start(argv) != 0) return false;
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
  int pid() const { return proc_.pid(); }

 private:
  std::string conf_;
  ChildProcess proc_;
  int port_ = 0;
  bool up_ = false;
};

// rotctl -m 2 -r 127.0.0.1:PORT ARGS...: its exit status and standard output.
struct RotctlResult {
  int status = -1;
  std::string out;
};

// The network client of hamlib `program` (rotctl or rigctl, model 2) against the daemon on
// `port`.
inline RotctlResult run_hamlib_client(const char* program, int port, const std::vector<std::string>& args) {
  std::vector<std::string> all{program, "-m", "2", "-r", "127.0.0.1:" + std::to_string(port)};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  int pipefd[2];
  RotctlResult r;
  if (::pipe(pipefd) != 0) return r;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&fa, pipefd[1], 1);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addclose(&fa, pipefd[0]);
  pid_t pid = -1;
  const int err = posix_spawnp(&pid, program, &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  ::close(pipefd[1]);
  if (err == 0) {
    char buf[512];
    for (ssize_t n; (n = ::read(pipefd[0], buf, sizeof buf)) > 0;) r.out.append(buf, static_cast<std::size_t>(n));
    int st = 0;
    ::waitpid(pid, &st, 0);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  }
  ::close(pipefd[0]);
  return r;
}

inline RotctlResult run_rotctl(int port, const std::vector<std::string>& args) {
  return run_hamlib_client("rotctl", port, args);
}

}  // namespace tarvex::test
