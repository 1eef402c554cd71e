// The serial side of the rotor link: one port at a time, and read sequences that
// split what the controller sent into lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/serial.h"

namespace tarvex {

class SerialLink {
 public:
  // 0 on success (port() is then the index), 1 on failure (last_error() says why).
  // A non-empty `device` is opened instead of the device COM(index+1) stands for.
  int open(int index, const std::string& device, int baud);
  void close();
  bool is_open() const { return port_ >= 0; }
  int port() const { return port_; }
  const std::string& last_error() const { return dev_.last_error(); }
  // The device opened, or tried by the last open (empty when none was there to try).
  const std::string& device() const { return dev_.device(); }

  // One call of a read sequence; see LineLink::link_read_line. `max` bounds the bytes
  // read in the whole sequence (at most kSerialReadCap). Returns the line's length
  // (0 for an empty line or the end of the sequence), -1 when the port is closed.
  int read_line(bool first, std::string& line, std::size_t max, int wait_ms);
  long write(std::string_view text);
  // A complete line read and not yet handed on: the next read_line returns it without
  // waiting.
  bool has_line() const;
  // Drops what has been read and not handed on.
  void forget_read() {
    data_.clear();
    pos_ = 0;
  }
  // Reads and drops what the driver holds until a read gives nothing (bounded in time).
  int drain();
  // Drops what the driver holds without waiting; false once the port has gone (the
  // device was unplugged, the other end of a pseudo-terminal hung up).
  bool alive();

  static constexpr std::size_t kSerialReadCap = 4096;

 private:
  SerialPort dev_;
  int port_ = -1;
  std::string data_;       // bytes read and not yet returned as lines start at pos_
  std::size_t pos_ = 0;
  std::size_t budget_ = 0;  // bytes the sequence may still read
  bool quiet_ = false;      // a wait of this sequence ran out: read no more
};

}  // namespace tarvex
