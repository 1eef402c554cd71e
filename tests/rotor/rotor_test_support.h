// Test support for the rotor link and protocol: a sink that records what would be
// shown, the simulator engine on real loopback TCP and a real pseudo-terminal, raw
// peers that send exact bytes, and scoped environment variables for the COM mapping.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pty.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/timing.h"
#include "rotor/link.h"
#include "platform/ui_sink.h"
#include "support/recording_sink.h"
#include "sim_engine.h"

namespace tarvex::test {

// The rotor tests' name for the recording sink.
using RotorRecorder = RecordingSink;

// Sets an environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, const std::string& value) : name_(std::move(name)) {
    if (const char* old = std::getenv(name_.c_str())) old_ = old;
    ::setenv(name_.c_str(), value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_) ::setenv(name_.c_str(), old_->c_str(), 1);
    else ::unsetenv(name_.c_str());
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// Points COM1..COM16 at nothing, so that a machine's own serial ports never take part.
class NoComPorts {
 public:
  NoComPorts() {
    for (int n = 1; n <= 28; ++n)
      vars_.push_back(std::make_unique<ScopedEnv>("TARVEX_COM" + std::to_string(n), "/nonexistent/tty"));
  }
 private:
  std::vector<std::unique_ptr<ScopedEnv>> vars_;
};

// The simulator on loopback TCP and a pseudo-terminal.
class Sim {
 public:
  explicit Sim(rotor_sim::Faults faults = {}) {
    rotor_sim::Options opt;
    opt.tcp_port = 0;
    opt.pty = true;
    opt.fixed_time = "2024-05-01_12:00:00";
    opt.faults = faults;
    engine_ = std::make_unique<rotor_sim::Engine>(opt);
    std::string error;
    started_ = engine_->start(&error);
    EXPECT_TRUE(started_) << error;
  }
  rotor_sim::Engine& engine() { return *engine_; }
  int port() const { return engine_->tcp_port(); }
  const std::string& pty() const { return engine_->pty_path(); }
  bool saw(const std::string& line) const {
    for (const auto& l : engine_->received())
      if (l == line) return true;
    return false;
  }

 private:
  std::unique_ptr<rotor_sim::Engine> engine_;
  bool started_ = false;
};

// A listening socket on loopback that the test feeds byte by byte.
class RawTcpPeer {
 public:
  RawTcpPeer() {
    listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(listen_, 1);
    socklen_t len = sizeof a;
    ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
  }
  ~RawTcpPeer() {
    if (conn_ >= 0) ::close(conn_);
    ::close(listen_);
  }
  int port() const { return port_; }
  void accept() { conn_ = ::accept(listen_, nullptr, nullptr); }
  void send(std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::send(conn_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
  }
  void hang_up() {
    ::close(conn_);
    conn_ = -1;
  }

 private:
  int listen_ = -1, conn_ = -1, port_ = 0;
};

// A pseudo-terminal whose controller side the test writes to.
class RawPty {
 public:
  RawPty() {
    char name[256] = {};
    termios tio {};
    ::cfmakeraw(&tio);
    ::openpty(&master_, &keeper_, name, &tio, nullptr);
    path_ = name;
  }
  ~RawPty() {
    ::close(master_);
    ::close(keeper_);
  }
  const std::string& path() const { return path_; }
  void send(std::string_view bytes) { [[maybe_unused]] auto n = ::write(master_, bytes.data(), bytes.size()); }
  // What the port side wrote; waits until something has come.
  long read_some(char* buf, std::size_t size) { return static_cast<long>(::read(master_, buf, size)); }

 private:
  int master_ = -1, keeper_ = -1;
  std::string path_;
};

// A TCP link to the simulator, or a serial link through TARVEX_COM<n> to its pty.
inline void use_tcp(LineLink& link, int port) {
  link.params.link_type = kLinkTcp;
  link.params.tcp_host = "127.0.0.1";
  link.params.tcp_port = port;
}

inline void use_serial(LineLink& link, int index) {
  link.params.link_type = kLinkSerial;
  link.params.serial_index = index;
  link.params.serial_baud = 19200;
}

// Milliseconds taken by `f`.
template <class F>
std::int64_t elapsed_ms(F&& f) {
  const std::int64_t t0 = monotonic_ms();
  f();
  return monotonic_ms() - t0;
}

}  // namespace tarvex::test
