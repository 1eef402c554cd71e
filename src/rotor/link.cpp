// The link facade: dispatches the six link operations on the configured link type.
#include "rotor/link.h"

#include <optional>

#include "platform/capacity.h"
#include "platform/numbers.h"
#include "platform/serial.h"
#include "prefs/pref_table.h"
#include "rotor/rotctld_client.h"

namespace tarvex {

namespace {

// The same check as at load: the text may have been typed since. Anything but a port
// number gives 0, which no connection is made to.
std::int32_t port_number(const std::string& text, const char* key) {
  // Text that is not a number, or a number outside the key's preference range, gives 0. For
  // example, "abc" has no value, so it gives 0.
  const std::optional<long> port = parse_long(text);
  return port && pref_range(key).contains(static_cast<double>(*port)) ? static_cast<std::int32_t>(*port) : 0;
}

}  // namespace

LinkParams link_params_from_settings(const Settings& s) {
  LinkParams p;
  // Serial wins over Ethernet, which wins over rotctld. With both "Serial" and "Ethernet" on, the
  // type is kLinkSerial.
  p.link_type = s.serial ? kLinkSerial : s.ethernet ? kLinkTcp : s.rotctld ? kLinkRotctld : kLinkNone;
  p.serial_index = s.portnr;
  p.serial_device = s.port_device;
  p.serial_baud = s.baudrate;
  // The host is cut to kHostCap, so a longer "Eth_IP" reaches the connect shortened.
  p.tcp_host = cut_to_capacity(s.eth_ip, kHostCap);
  p.tcp_port = port_number(s.eth_port, "Eth_PORT");
  p.rotctld_host = cut_to_capacity(s.rotctld_ip, kHostCap);
  p.rotctld_port = port_number(s.rotctld_port, "Rotctld_PORT");
  return p;
}

std::string link_description(const LinkParams& p) {
  if (p.link_type == kLinkTcp) return "tcp:" + p.tcp_host + ":" + std::to_string(p.tcp_port);
  if (p.link_type == kLinkRotctld) return "rotctld:" + p.rotctld_host + ":" + std::to_string(p.rotctld_port);
  if (p.link_type == kLinkSerial) {
    if (!p.serial_device.empty()) return "serial:" + p.serial_device;
    // Without a device path, the label is the 1-based COM number: index 0 gives "serial:COM1",
    // plus the device in brackets when com_device_path names one.
    const std::string dev = com_device_path(p.serial_index);
    return "serial:COM" + std::to_string(p.serial_index + 1) + (dev.empty() ? "" : " (" + dev + ")");
  }
  return "none";
}

int LineLink::link_open() {
  // The state is taken before opening, so connections_ grows only when a closed link opens
  // successfully. Reopening an open link returns 0 without counting.
  const bool was_open = link_is_open();
  const int r = open_kind();
  if (r == 0 && !was_open) ++connections_;
  return r;
}

int LineLink::open_kind() {
  switch (params.link_type) {
    case kLinkSerial:
      return serial_.open(params.serial_index, params.serial_device, params.serial_baud);
    case kLinkTcp:
      // An existing socket is kept, so an open TCP link just reports success.
      if (tcp_.sock() < 0) tcp_.connect(params.tcp_host, params.tcp_port, *sink);
      return tcp_.is_open() ? 0 : 1;
    case kLinkRotctld:
      if (tcp_.sock() < 0) {
        tcp_.connect(params.rotctld_host, params.rotctld_port, *sink);
        // The range is asked for only on a fresh connection. A failed connect leaves the range
        // unknown rather than keeping a previous daemon's.
        rotctld_range_ = tcp_.is_open() ? rotctld_dump_state(*this) : RotctldRange{};
      }
      return tcp_.is_open() ? 0 : 1;
    // kLinkNone and any unknown type give -1 without touching either side.
    default:
      return -1;
  }
}

void LineLink::link_close() {
  // The link type may have changed while a link was open: close whatever is open, so a
  // port or socket is never left behind.
  serial_.close();
  if (params.link_type == kLinkTcp || params.link_type == kLinkRotctld || tcp_.is_open()) tcp_.close(*sink);
  // After closing, rotctld_range reports unknown until the next rotctld open fills it.
  rotctld_range_ = RotctldRange{};
}

int LineLink::link_drain() {
  switch (params.link_type) {
    case kLinkSerial:
      return serial_.drain();
    case kLinkTcp:
    case kLinkRotctld:
      // Only the TCP side is given the read wait for draining.
      return tcp_.drain(read_wait_ms_);
    default:
      return -1;
  }
}

int LineLink::link_read_line(bool first, std::string& line, std::size_t max) {
  switch (params.link_type) {
    case kLinkSerial:
      return serial_.read_line(first, line, max, read_wait_ms_);
    case kLinkTcp:
    case kLinkRotctld: {
      const int r = tcp_.read_line(first, line, read_wait_ms_);
      // Only TCP zeros count as timed-out waits. A serial 0 means an empty line or the end, not
      // silence.
      if (r == 0) ++timed_out_waits_;
      return r;
    }
    default:
      // The line is cleared so a caller never reads text left from an earlier call.
      line.clear();
      return -1;
  }
}

bool LineLink::link_has_line() const {
  switch (params.link_type) {
    case kLinkSerial:
      return serial_.has_line();
    case kLinkTcp:
    case kLinkRotctld:
      return tcp_.has_line();
    default:
      return false;
  }
}

void LineLink::link_forget_unread() {
  // Both sides are cleared whatever the type, as link_close also closes both.
  serial_.forget_read();
  tcp_.forget_pending();
}

long LineLink::link_write(std::string_view text) {
  switch (params.link_type) {
    case kLinkSerial:
      return serial_.write(text);
    case kLinkTcp:
    case kLinkRotctld:
      return tcp_.write(text);
    default:
      return -1;
  }
}

bool LineLink::link_alive() {
  switch (params.link_type) {
    case kLinkSerial:
      return serial_.alive();
    case kLinkTcp:
    case kLinkRotctld:
      return tcp_.alive();
    default:
      return false;
  }
}

std::string LineLink::serial_name() const {
  // The device opened or tried last wins over what the parameters name.
  if (!serial_.device().empty()) return serial_.device();
  return serial_port_label(params.serial_index, params.serial_device);
}

bool LineLink::link_is_open() const {
  switch (params.link_type) {
    case kLinkSerial:
      return serial_.is_open();
    case kLinkTcp:
    case kLinkRotctld:
      return tcp_.is_open();
    default:
      return false;
  }
}

}  // namespace tarvex
