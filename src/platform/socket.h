// IPv4 stream sockets for the TCP rotor link: name resolution to a dotted address,
// a non-blocking connect with a bounded wait, readiness waits, send and receive.
// socket_win32.cpp will provide the same functions over Windows Sockets.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvex {

// True when `host` is a dotted IPv4 address ("192.168.4.1").
bool is_dotted_ipv4(const std::string& host);

// The first IPv4 address of `host` in dotted form (a dotted address stands for itself);
// nothing when it cannot be resolved.
std::optional<std::string> resolve_ipv4(const std::string& host);

// The first IPv4 address of `host`, else its first IPv6 address ("::1"), as text; an
// address stands for itself. Nothing when it cannot be resolved.
std::optional<std::string> resolve_address(const std::string& host);

// A non-blocking IPv4 stream socket (IPv6 with `ipv6`); -1 when none could be made.
// The descriptor is never 0, so that "0 or below" can mean "no connection" to the
// callers.
int socket_open_nonblocking(bool ipv6 = false);

// Starts a connection to ip:port (either family, as the socket was made): 0
// connected, 1 in progress, -1 failed.
int socket_connect_start(int sock, const std::string& ip, int port);

// Waits up to `ms` for a connection in progress: 0 connected, -1 failed or timed out.
int socket_wait_connected(int sock, int ms);

// Why the last connection of this thread failed, in a few words ("connection refused",
// "timed out", "no route to host", ...); empty when it did not.
std::string socket_connect_error();

// Waits up to `ms` until `sock` is readable: 1 readable, 0 time-out, -1 error.
int socket_wait_readable(int sock, int ms);

// Waits up to `ms` until one of `socks` is readable (or closed, or failed) and sets
// `ready[i]` for each that is. Returns their count, 0 at the time-out or when a signal
// came (so that the caller looks at its stop flag), -1 on an error.
int socket_wait_any(const std::vector<int>& socks, int ms, std::vector<bool>& ready);

// Takes a waiting connection from the listening socket `listener`: the new
// non-blocking descriptor, with the peer's "address:port" in `peer`; -1 when none was
// waiting.
int socket_accept(int listener, std::string& peer);

// One receive of at most `size` bytes: the count, 0 when the peer closed, -1 on error
// (including "nothing there" on the non-blocking socket).
long socket_recv(int sock, char* buf, std::size_t size);

// True when the last socket_recv of this thread failed only because nothing was there.
bool socket_would_block();

// Sends all of `text` (waiting at most a second for room); bytes sent, or -1.
long socket_send_all(int sock, std::string_view text);

void socket_close(int sock);

}  // namespace tarvex
