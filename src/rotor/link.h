// A line link: a text link of short lines, serial or TCP, behind six operations. The
// rotor controller is reached over one, and the protocol code never knows which kind is
// in use. A third kind reaches the rotor through a rotctld daemon over TCP: it carries
// the rotctld protocol (rotor/rotctld_client.h), never the controller's own commands.
// The radio's rigctld daemon is reached over a TCP line link too.
//
// Calling order: link_open; any number of link_write and read sequences; link_close. A
// read sequence is one link_read_line with first = true followed by calls with
// first = false until one returns 0 or less. Callers write a command, pause, then run
// one read sequence.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/ui_sink.h"
#include "prefs/settings.h"
#include "rotor/rotctld_range.h"
#include "rotor/serial_link.h"
#include "rotor/tcp_link.h"

namespace tarvex {

// Which link reaches the rotor controller, and where.
struct LinkParams {
  std::int32_t link_type = 0;     // 0 none, 1 serial, 2 TCP, 3 rotctld
  std::int32_t serial_index = -1; // COM1 = 0
  std::string serial_device;      // a device path that stands for the port; empty: serial_index
  std::int32_t serial_baud = 19200;
  std::string tcp_host;           // at most 19 characters
  std::int32_t tcp_port = 23;
  std::string rotctld_host = "127.0.0.1";  // at most 19 characters
  std::int32_t rotctld_port = 4533;
};

inline constexpr int kLinkNone = 0;
inline constexpr int kLinkSerial = 1;
inline constexpr int kLinkTcp = 2;
inline constexpr int kLinkRotctld = 3;

// How long one read call waits for data that has not arrived yet.
inline constexpr int kReadWaitMs = 1000;

// The wait before the next try to open a link that would not open (or never answered):
// 1 s, then twice the last, at most a minute. `last_ms` 0: the first failure.
inline int link_retry_wait_ms(int last_ms) { return last_ms == 0 ? 1000 : (last_ms >= 30000 ? 60000 : last_ms * 2); }

// The link selection the settings ask for: "Serial" on gives serial, else "Ethernet"
// on gives TCP, else "Rotctld" on gives rotctld, else none; "Portnr" (0-based once
// loaded) and "Port_device", "Baudrate", "Eth_IP" and "Rotctld_IP" (at most 19 characters) and the
// decimal values of "Eth_PORT" and "Rotctld_PORT" (0 when it is no port number,
// 1..65535).
LinkParams link_params_from_settings(const Settings& s);

// The link as messages name it: "tcp:HOST:PORT", "rotctld:HOST:PORT", "serial:COMn"
// with the device that port opens in brackets when there is one, or "none".
std::string link_description(const LinkParams& p);

class LineLink {
 public:
  LinkParams params;  // takes effect at the next link_open
  // Where the TCP side reports connecting and closing ("Connected to ESP, ...").
  UiSink* sink = &null_sink();

  // 0 on success, non-zero on failure (-1 with no link type). A rotctld link also
  // asks the daemon for its rotator's range (rotctld_range).
  int link_open();
  void link_close();
  // Discards what the controller has sent and not been read; 0, or the closed handle.
  int link_drain();
  // One call of a read sequence. The line is returned without its "\n".
  // Serial: the line's length (0 for an empty line and at the end); `max` bounds the
  // bytes the sequence reads. TCP: 1 when data arrived (the line is empty while only
  // part of one has come), 0 when a wait passed without data. -1 (serial) or the
  // closed socket value (TCP) when the link is closed; -1 with no link type.
  int link_read_line(bool first, std::string& line, std::size_t max);
  // A complete line has been read and not handed on (a sequence stopped at its limit
  // before it): the next link_read_line returns it without waiting. Every new sequence
  // hands such lines on first; only link_drain, link_alive and closing drop them.
  bool link_has_line() const;
  // Drops what has been read and not handed on (the caller has the reply it wanted).
  void link_forget_unread();
  // Bytes written, or -1 (serial) / the socket value (TCP) on failure or when closed.
  long link_write(std::string_view text);
  bool link_is_open() const;
  // Between exchanges: drops what the controller sent unasked and tells whether the
  // link is still there (false once the peer has closed the connection or the port has
  // gone, and while it is not open). Never waits.
  bool link_alive();

  // The serial open failure text ("unable to open comport", ...), for diagnostics.
  const std::string& serial_error() const { return serial_.last_error(); }
  // The serial port as messages name it: the device opened or tried last, else the
  // device or COM number the parameters name.
  std::string serial_name() const;
  int serial_port() const { return serial_.port(); }
  int tcp_sock() const { return tcp_.sock(); }
  // Why the last TCP connect failed, in a few words; empty when it did not.
  const std::string& tcp_error() const { return tcp_.connect_error(); }
  // What the rotctld daemon reported when the link opened (unknown otherwise).
  const RotctldRange& rotctld_range() const { return rotctld_range_; }

  // Tests shorten the read wait to count poll ticks without sitting through seconds.
  void set_read_wait_ms(int ms) { read_wait_ms_ = ms; }
  int read_wait_ms() const { return read_wait_ms_; }

  // Counts the openings that connected (a link_open of a link already open is none):
  // whoever keeps something per connection sees a new one by a new count.
  std::uint64_t connections() const { return connections_; }
  // Read waits over the TCP kinds that passed without data, counted since the start:
  // how long exchanges sat on a silent peer, in read waits.
  std::uint64_t timed_out_waits() const { return timed_out_waits_; }

 private:
  int open_kind();
  SerialLink serial_;
  TcpLink tcp_;  // the TCP and the rotctld link
  RotctldRange rotctld_range_;
  int read_wait_ms_ = kReadWaitMs;
  std::uint64_t connections_ = 0;
  std::uint64_t timed_out_waits_ = 0;
};

}  // namespace tarvex
