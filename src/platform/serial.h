// The serial port behind the rotor link. A port is named by its COM number (COM1 ..
// COM28, index 0..27) or by a device path (/dev/ttyUSB0, /dev/serial/by-id/...); on
// POSIX a COM number stands for a device file (see com_device_path). The port is
// opened raw, 8N1, with DTR and RTS raised and reads that never block. Everything the
// user sees names the device itself, so a message points at the file to check.
// serial_win32.cpp will implement the same class with the Win32 serial API.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvex {

inline constexpr int kComPortCount = 28;

// "COM1" for index 0 .. "COM28" for index 27; empty outside 0..27.
std::string com_port_name(int index);

// The text handed to the port configuration for `baud`, e.g.
// "baud=19200 data=8 parity=N stop=1 dtr=on rts=on"; nothing for a rate the
// controller protocol does not list.
std::optional<std::string> serial_mode_text(int baud);

// The device file that stands for COM(index+1): the environment variable
// TARVEX_COM<n> when set, else the first existing of /dev/ttyUSB<index>,
// /dev/ttyACM<index>, /dev/ttyS<index>; empty when none exists.
std::string com_device_path(int index);

// The device a port setting opens: `device` when it is given, else the device that
// stands for COM(index+1); empty when there is none.
std::string serial_device_path(int index, std::string_view device);

// The port as the user sees it: the device it opens, or "COMn" when no device stands
// for that number (then nothing can be opened).
std::string serial_port_label(int index, std::string_view device);

// Why COM(index+1) has no device: the files that were looked for, as
// "no /dev/ttyUSB2, /dev/ttyACM2 or /dev/ttyS2".
std::string com_missing_text(int index);

// The devices a port search tries, in this order, each once (two names of one device,
// such as a by-id link and its ttyUSB node, count once, under the first name):
// the devices TARVEX_COM1 .. TARVEX_COM28 name, the links in <dev_root>/serial/by-id
// (stable names that survive re-plugging), then <dev_root>/ttyUSB*, ttyACM*, ttyS* by
// number. Only names that exist are listed.
std::vector<std::string> serial_search_devices(const std::string& dev_root);

class SerialPort {
 public:
  SerialPort() = default;
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;
  ~SerialPort() { close(); }

  // 0 on success; 1 on failure with the reason in last_error() (the texts
  // "illegal comport number", "invalid baudrate", "unable to open comport" followed by
  // the system's reason, "unable to set comport dcb settings", "unable to set comport
  // cfg settings").
  int open(int index, int baud);
  // The same for a device path.
  int open_device(const std::string& path, int baud);
  void close();
  bool is_open() const { return fd_ >= 0; }

  // Bytes the driver holds now, at most `size`; 0 when none, -1 on a port error.
  long read_available(char* buf, std::size_t size);
  // Waits until bytes can be read, at most `ms`: 1 readable, 0 time-out, -1 error or
  // hang-up (the other end went away).
  int wait_readable(int ms);
  // Writes all of `text` (waiting at most a second for the driver to take it);
  // the number of bytes written, or -1.
  long write_all(std::string_view text);

  const std::string& last_error() const { return last_error_; }
  // The device opened, or tried by the last open; empty when no device was named.
  const std::string& device() const { return device_; }

 private:
  int fail(const std::string& text);
  int fd_ = -1;
  std::string last_error_;
  std::string device_;
};

}  // namespace tarvex
