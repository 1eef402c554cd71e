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
#include <cstring>

#include "platform/fd_io.h"
#include "platform/timing.h"

namespace tarvex {

// inet_pton returns 1 only for a complete dotted address, so a host name such as "localhost" gives
// false.
bool is_dotted_ipv4(const std::string& host) {
  in_addr addr {};
  return ::inet_pton(AF_INET, host.c_str(), &addr) == 1;
}

std::optional<std::string> resolve_ipv4(const std::string& host) {
  if (host.empty()) return std::nullopt;
  // A dotted address comes back unchanged, with no lookup.
  if (is_dotted_ipv4(host)) return host;
  addrinfo hints {};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* res = nullptr;
  // When the lookup fails or finds nothing, res is never filled, so it is freed only past this
  // point.
  if (::getaddrinfo(host.c_str(), nullptr, &hints, &res) != 0 || !res) return std::nullopt;
  std::optional<std::string> out;
  // The first entry that is IPv4 and converts to text wins; any later addresses are ignored.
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

namespace {

// The errno of the last open, connect start or connect wait on this thread; socket_connect_error
// turns it into words.
thread_local int connect_errno = 0;

bool is_ipv6_text(const std::string& host) {
  in6_addr addr {};
  return ::inet_pton(AF_INET6, host.c_str(), &addr) == 1;
}

}  // namespace

std::optional<std::string> resolve_address(const std::string& host) {
  // IPv4 is preferred, so a name with both kinds of address gives its IPv4 one.
  if (auto v4 = resolve_ipv4(host)) return v4;
  if (host.empty()) return std::nullopt;
  // An IPv6 literal such as "::1" stands for itself.
  if (is_ipv6_text(host)) return host;
  addrinfo hints {};
  hints.ai_family = AF_INET6;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* res = nullptr;
  if (::getaddrinfo(host.c_str(), nullptr, &hints, &res) != 0 || !res) return std::nullopt;
  std::optional<std::string> out;
  for (addrinfo* a = res; a; a = a->ai_next) {
    if (a->ai_family != AF_INET6) continue;
    char text[INET6_ADDRSTRLEN] = {};
    const auto* sin6 = reinterpret_cast<const sockaddr_in6*>(a->ai_addr);
    if (::inet_ntop(AF_INET6, &sin6->sin6_addr, text, sizeof text)) {
      out = text;
      break;
    }
  }
  ::freeaddrinfo(res);
  return out;
}

std::string socket_connect_error() {
  switch (connect_errno) {
    case 0: return {};
    case ECONNREFUSED: return "connection refused";
    case ETIMEDOUT: return "timed out";
    case EHOSTUNREACH: return "no route to host";
    case ENETUNREACH: return "network unreachable";
    // Any other code falls back to the C library's text for it.
    default: return std::strerror(connect_errno);
  }
}

int socket_open_nonblocking(bool ipv6) {
  // Cleared first, so that a successful open leaves socket_connect_error empty.
  connect_errno = 0;
  int fd = ::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) connect_errno = errno;
  if (fd < 0) return -1;
  // The lowest free number of 3 or more replaces it; when that duplication fails, -1 is returned.
  if (fd < 3) {  // keep clear of the standard streams when one of them was closed
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    ::close(fd);
    fd = moved;
  }
  return fd;
}

int socket_connect_start(int sock, const std::string& ip, int port) {
  // Preset so that a port out of range or an ip that is neither family reports EINVAL.
  connect_errno = EINVAL;
  if (port < 0 || port > 65535) return -1;
  int r = -1;
  // The text is tried as IPv4, then as IPv6; it must match the family the socket was opened with,
  // or connect fails with its own errno.
  if (sockaddr_in addr {}; ::inet_pton(AF_INET, ip.c_str(), &addr.sin_addr) == 1) {
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    r = ::connect(sock, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
  } else if (sockaddr_in6 addr6 {}; ::inet_pton(AF_INET6, ip.c_str(), &addr6.sin6_addr) == 1) {
    addr6.sin6_family = AF_INET6;
    addr6.sin6_port = htons(static_cast<std::uint16_t>(port));
    r = ::connect(sock, reinterpret_cast<const sockaddr*>(&addr6), sizeof addr6);
  } else {
    return -1;
  }
  connect_errno = 0;
  if (r == 0) return 0;
  // A non-blocking connect reports EINPROGRESS; after EINTR the connection also goes on by itself,
  // so both are finished through socket_wait_connected.
  if (errno == EINPROGRESS || errno == EINTR) return 1;
  connect_errno = errno;
  return -1;
}

int socket_wait_connected(int sock, int ms) {
  // The deadline is fixed once, so a retry after a signal waits only the rest: with ms 2000 and a
  // signal at 500, the next poll gets about 1500.
  const std::int64_t deadline = monotonic_ms() + ms;
  for (;;) {
    pollfd p {sock, POLLIN | POLLOUT, 0};
    const int left = static_cast<int>(deadline - monotonic_ms());
    // A deadline already passed becomes 0, so poll only checks the state.
    const int r = ::poll(&p, 1, left > 0 ? left : 0);
    if (r < 0 && errno == EINTR) continue;  // repeated while interrupted
    if (r <= 0) {
      // A time-out is recorded as ETIMEDOUT, so the error reads "timed out".
      connect_errno = r == 0 ? ETIMEDOUT : errno;
      return -1;
    }
    int err = 0;
    socklen_t len = sizeof err;
    // Readiness alone is not success, since a refused connect also wakes poll; SO_ERROR holds the
    // pending error, 0 meaning connected.
    if (::getsockopt(sock, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
    connect_errno = err;
    return err != 0 ? -1 : 0;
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

int socket_wait_any(const std::vector<int>& socks, int ms, std::vector<bool>& ready) {
  std::vector<pollfd> p(socks.size());
  for (std::size_t i = 0; i < socks.size(); ++i) p[i] = pollfd{socks[i], POLLIN, 0};
  // Sized to match socks index for index and cleared even when poll fails or times out.
  ready.assign(socks.size(), false);
  // No deadline loop here: ms goes straight to poll, and a signal returns at once instead of
  // retrying.
  const int r = ::poll(p.data(), static_cast<nfds_t>(p.size()), ms);
  if (r < 0) return errno == EINTR ? 0 : -1;
  // Any returned event, including hang-up or error, counts as ready.
  for (std::size_t i = 0; i < socks.size(); ++i) ready[i] = p[i].revents != 0;
  return r;
}

// Reads errno as the last call left it, so it must follow socket_recv before anything else can
// change errno.
bool socket_would_block() { return errno == EAGAIN || errno == EWOULDBLOCK; }

int socket_accept(int listener, std::string& peer) {
  sockaddr_storage sa {};
  socklen_t len = sizeof sa;
  const int fd = ::accept4(listener, reinterpret_cast<sockaddr*>(&sa), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (fd < 0) return -1;
  char ip[INET6_ADDRSTRLEN] = {};
  int port = 0;
  // A peer of another family leaves the address empty and the port 0, giving ":0".
  if (sa.ss_family == AF_INET) {
    const auto* a = reinterpret_cast<const sockaddr_in*>(&sa);
    ::inet_ntop(AF_INET, &a->sin_addr, ip, sizeof ip);
    port = ntohs(a->sin_port);
  } else if (sa.ss_family == AF_INET6) {
    const auto* a = reinterpret_cast<const sockaddr_in6*>(&sa);
    ::inet_ntop(AF_INET6, &a->sin6_addr, ip, sizeof ip);
    port = ntohs(a->sin6_port);
  }
  // An IPv6 peer is not bracketed: "::1:50312".
  peer = std::string(ip) + ":" + std::to_string(port);
  return fd;
}

long socket_recv(int sock, char* buf, std::size_t size) {
  for (;;) {
    const ssize_t n = ::recv(sock, buf, size, 0);
    // Signals never reach the caller; any other failure keeps errno for socket_would_block.
    if (n < 0 && errno == EINTR) continue;
    return static_cast<long>(n);
  }
}

long socket_send_all(int sock, std::string_view text) {
  return write_all_fd(sock, text, FdKind::Socket);
}

void socket_close(int sock) {
  // Negative values are skipped, so the -1 of a failed open can be passed.
  if (sock >= 0) ::close(sock);
}

}  // namespace tarvex
