// TCP client of the rotor link. The socket stays non-blocking for its life; every wait
// is bounded (5 s to connect, the read wait per receive). Received text collects in a
// small pending buffer from which complete lines are handed out; a run of text too long
// for it is cut to a protocol line and the rest of that line is dropped, so nothing is
// ever written past the buffer whatever the controller sends.
#include "rotor/tcp_link.h"

#include <algorithm>
#include <array>

#include "platform/capacity.h"
#include "platform/socket.h"
#include "platform/strformat.h"
#include "platform/timing.h"

namespace tarvex {

TcpLink::~TcpLink() {
  if (sock_ > 0) socket_close(sock_);
}

int TcpLink::connect(const std::string& host, int port, UiSink& sink) {
  connect_error_.clear();
  const auto ip = resolve_address(host);
  if (!ip) {
    sink.console(strprintf("Can't find '%s'\n", host.c_str()));
    connect_error_ = "host not found";
    return sock_ = 0;
  }
  const int s = socket_open_nonblocking(ip->find(':') != std::string::npos);
  if (s < 0) {
    connect_error_ = socket_connect_error();
    return sock_ = -1;
  }
  int r = socket_connect_start(s, *ip, port);
  if (r == 1) {
    sink.console(strprintf("wait in progress tv={%ld,%ld} ...\n", 5L, 0L));
    r = socket_wait_connected(s, 5000);
  }
  if (r != 0) {
    connect_error_ = socket_connect_error();
    socket_close(s);
    return sock_ = -2;
  }
  sink.console(strprintf("Connected to ESP, ip=%s  port=%d  (sock=%d)\n", ip->c_str(), port, s));
  pending_.clear();
  line_pending_ = false;
  skip_line_ = false;
  return sock_ = s;
}

void TcpLink::close(UiSink& sink) {
  if (sock_ > 0) {
    socket_close(sock_);
    sink.console("Connection closed\n");
  } else {
    sink.console("there was no connection.\n");
  }
  sock_ = -1;
  pending_.clear();
  line_pending_ = false;
  armed_ = false;
}

int TcpLink::read_line(bool first, std::string& line, int wait_ms) {
  line.clear();
  if (sock_ <= 0) return sock_;
  if (first) {
    // Text a sequence that stopped at its limit had received and not handed on comes
    // first: a limit ends the wait, it never drops lines.
    line_pending_ = has_line();
    armed_ = true;
    seq_bytes_ = 0;
  }
  if (!line_pending_) {
    if (!armed_ || seq_bytes_ >= kSequenceByteCap) return 0;
    if (socket_wait_readable(sock_, wait_ms) != 1) {
      armed_ = false;
      return 0;
    }
    // pending_ holds part of one line here. When it is full, keep what a protocol line
    // can carry and drop the rest of that line as it arrives.
    if (pending_.size() >= kPendingCap - 1) {
      pending_.resize(kLineCap - 1);
      skip_line_ = true;
    }
    std::array<char, kRecvMax> chunk {};
    const std::size_t room = std::min(kRecvMax, kPendingCap - 1 - pending_.size());
    const long n = socket_recv(sock_, chunk.data(), room);
    if (n <= 0) return static_cast<int>(n);
    seq_bytes_ += static_cast<std::size_t>(n);
    std::string_view got(chunk.data(), static_cast<std::size_t>(n));
    if (skip_line_) {
      const auto nl = got.find('\n');
      if (nl == std::string_view::npos) {
        got = {};
      } else {
        got.remove_prefix(nl);
        skip_line_ = false;
      }
    }
    pending_.append(got);
  }
  const auto nl = pending_.find('\n');
  if (nl != std::string::npos) {
    line = pending_.substr(0, std::min(nl, kLineCap - 1));
    pending_.erase(0, nl + 1);
    line_pending_ = true;
    return 1;
  }
  line_pending_ = false;
  return 1;
}

long TcpLink::write(std::string_view text) {
  if (sock_ <= 0) return sock_;
  return socket_send_all(sock_, text);
}

bool TcpLink::alive() {
  if (sock_ <= 0) return false;
  forget_pending();
  std::array<char, kRecvMax> scratch {};
  // Bounded: a controller that talks all the time still leaves the caller its tick.
  for (int i = 0; i < 256; ++i) {
    const int ready = socket_wait_readable(sock_, 0);
    if (ready == 0) return true;
    if (ready < 0) return false;
    // Readable: data, the peer's end of the connection, or an error.
    if (socket_recv(sock_, scratch.data(), scratch.size()) <= 0) return false;
  }
  return true;
}

bool TcpLink::has_line() const { return sock_ > 0 && pending_.find('\n') != std::string::npos; }

void TcpLink::forget_pending() {
  pending_.clear();
  line_pending_ = false;
  skip_line_ = false;
}

int TcpLink::drain(int wait_ms) {
  if (sock_ <= 0) return sock_;
  std::string scratch;
  // A controller that never stops sending must not hold the program here.
  const std::int64_t deadline = monotonic_ms() + 5000;
  do {
    forget_pending();
  } while (read_line(true, scratch, wait_ms) > 0 && monotonic_ms() < deadline);
  forget_pending();
  return 0;
}

}  // namespace tarvex
