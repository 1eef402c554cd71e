// The TCP side of the rotor link: a client connection to the controller's network
// interface and read sequences over it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/ui_sink.h"

namespace tarvex {

class TcpLink {
 public:
  TcpLink() = default;
  TcpLink(const TcpLink&) = delete;
  TcpLink& operator=(const TcpLink&) = delete;
  ~TcpLink();

  // The socket (> 0) when connected; 0 when the host could not be resolved, -1 when no
  // socket could be made, -2 when the connection failed or timed out in 5 seconds.
  // Progress and failures go to the sink's standard-output texts.
  int connect(const std::string& host, int port, UiSink& sink);
  // Closes the connection ("Connection closed" / "there was no connection.").
  void close(UiSink& sink);
  int sock() const { return sock_; }
  bool is_open() const { return sock_ > 0; }
  // Why the last connect failed ("host not found", "connection refused", "timed out",
  // ...); empty after one that succeeded.
  const std::string& connect_error() const { return connect_error_; }

  // One call of a read sequence; see LineLink::link_read_line.
  int read_line(bool first, std::string& line, int wait_ms);
  long write(std::string_view text);
  // A complete line received and not yet handed on: the next read_line returns it
  // without waiting.
  bool has_line() const;
  // Drops what has been received and not handed on.
  void forget_pending();
  // Reads and drops lines until a wait passes without data (bounded in time).
  int drain(int wait_ms);
  // Drops what has arrived without waiting; false once the peer has closed the
  // connection or it failed.
  bool alive();

  // Received text not yet returned holds at most this many bytes (with terminator).
  static constexpr std::size_t kPendingCap = 320;
  // One receive takes at most this many bytes.
  static constexpr std::size_t kRecvMax = 300;
  // One sequence receives at most this many bytes, so a controller that never stops
  // sending cannot hold a read sequence for ever.
  static constexpr std::size_t kSequenceByteCap = 64 * 1024;

 private:
  int sock_ = -1;
  std::string pending_;
  bool line_pending_ = false;
  bool armed_ = false;       // the read set still holds the socket (no wait has timed out)
  bool skip_line_ = false;   // the current line outgrew pending_: drop it up to its end
  std::size_t seq_bytes_ = 0;
  std::string connect_error_;
};

}  // namespace tarvex
