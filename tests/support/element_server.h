// The loopback stand-in for the element service (tools/element_server.py) as a test
// starts it: Debian's Python serves the files of its own directory, and ends with the
// test.
#pragma once

#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/spawn.h"
#include "support/sandbox.h"

namespace tarvex::test {

class ElementServer {
 public:
  ElementServer() {
    const std::string port_file = files_.path("port");
    const int err = process_.start({"/usr/bin/python3", std::string(TARVEX_SOURCE_DIR) + "/tools/element_server.py",
                                    files_.dir(), "--port-file", port_file});
    if (err != 0) throw std::runtime_error("can't start /usr/bin/python3 (tools/setup.sh installs it)");
    for (int i = 0; i < 1000 && port_ == 0; ++i) {
      const std::string text = Sandbox::read(port_file);
      if (!text.empty()) port_ = std::stoi(text);
      else std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (!process_.running() || process_.try_wait()) throw std::runtime_error("element server ended");
    }
    if (port_ == 0) throw std::runtime_error("element server gave no port");
  }

  // Base address of the service, for "Element_service".
  std::string address() const { return "http://127.0.0.1:" + std::to_string(port_); }

  // Serves `content` for GROUP=group&FORMAT=format.
  void serve(const std::string& group, const std::string& format, const std::string& content) const {
    files_.write(group + "." + format, content);
  }

  // The request lines received so far, as they arrived.
  std::string requests() const { return Sandbox::read(files_.path("requests.log")); }

 private:
  Sandbox files_;
  ChildProcess process_;
  int port_ = 0;
};

// An address where nothing listens: a port bound and released again.
inline std::string refused_address() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  int port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  ::close(fd);
  return "http://127.0.0.1:" + std::to_string(port);
}

}  // namespace tarvex::test
