// POSIX implementation of the TCP link's socket calls. Sends never raise SIGPIPE: a
// controller that drops the connection gives an error result, not a dead program.
#include "platform/socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "platform/timing.h"

namespace tarvex {

bool is_dotted_ipv4(const std::string& host) {
  in_addr addr {};
  return ::inet_pton(AF_INET, host.c_str(), &addr) == 1;
}

std::optional<std::string> resolve_ipv4(const std::string& host) {
  if (host.empty()) return std::nullopt;
  if (is_dotted_ipv4(host)) return host;
  addrinfo hints {};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* res = nullptr;
  if (::getaddrinfo(host.c_str(), nullptr, &hints, &res) != 0 || !res) return std::nullopt;
  std::optional<std::string> out;
  for (addrinfo* a = res; a; a = a->ai_next) {
    if (a->ai_family != AF_INET) continue;
    char text[INET_ADDRSTRLEN] = {};
    const auto* sin = reinterpret_cast<const sockaddr_in*>(a->ai_addr);
    if (::inet_ntop(AF_INET, &sin->sin_addr, text, sizeof text)) {
      out = text;
      break;
    }
  }
  ::freeaddrinfo(res);
  return out;
}

int socket_open_nonblocking() {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (fd < 3) {  // keep clear of the standard streams when one of them was closed
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    ::close(fd);
    fd = moved;
  }
  return fd;
}

int socket_connect_start(int sock, const std::string& ip, int port) {
  if (port < 0 || port > 65535) return -1;
  sockaddr_in addr {};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  if (::inet_pton(AF_INET, ip.c_str(), &addr.sin_addr) != 1) return -1;
  if (::connect(sock, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0) return 0;
  if (errno == EINPROGRESS || errno == EINTR) return 1;
  return -1;
}

int socket_wait_connected(int sock, int ms) {
  const std::int64_t deadline = monotonic_ms() + ms;
  for (;;) {
    pollfd p {sock, POLLIN | POLLOUT, 0};
    const int left = static_cast<int>(deadline - monotonic_ms());
    const int r = ::poll(&p, 1, left > 0 ? left : 0);
    if (r < 0 && errno == EINTR) continue;  // repeated while interrupted
    if (r <= 0) return -1;
    int err = 0;
    socklen_t len = sizeof err;
    if (::getsockopt(sock, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0) return -1;
    return 0;
  }
}

int socket_wait_readable(int sock, int ms) {
  const std::int64_t deadline = monotonic_ms() + ms;
  for (;;) {
    pollfd p {sock, POLLIN, 0};
    const int left = static_cast<int>(deadline - monotonic_ms());
    const int r = ::poll(&p, 1, left > 0 ? left : 0);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return -1;
    if (r == 0) return 0;
    return 1;  // readable, closed or failed: the receive tells which
  }
}

long socket_recv(int sock, char* buf, std::size_t size) {
  for (;;) {
    const ssize_t n = ::recv(sock, buf, size, 0);
    if (n < 0 && errno == EINTR) continue;
    return static_cast<long>(n);
  }
}

long socket_send_all(int sock, std::string_view text) {
  std::size_t done = 0;
  const std::int64_t deadline = monotonic_ms() + 1000;
  while (done < text.size()) {
    const ssize_t n = ::send(sock, text.data() + done, text.size() - done, MSG_NOSIGNAL);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return -1;
    const int left = static_cast<int>(deadline - monotonic_ms());
    if (left <= 0) return -1;
    pollfd p {sock, POLLOUT, 0};
    ::poll(&p, 1, left);
  }
  return static_cast<long>(done);
}

void socket_close(int sock) {
  if (sock >= 0) ::close(sock);
}

}  // namespace tarvex
