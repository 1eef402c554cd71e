// The link facade: dispatches the six link operations on the configured link type.
#include "rotor/link.h"

#include <optional>

#include "platform/capacity.h"
#include "platform/numbers.h"
#include "prefs/pref_table.h"

namespace tarvex {

LinkParams link_params_from_settings(const Settings& s) {
  LinkParams p;
  p.link_type = s.serial ? kLinkSerial : s.ethernet ? kLinkTcp : kLinkNone;
  p.serial_index = s.portnr;
  p.serial_baud = s.baudrate;
  p.tcp_host = cut_to_capacity(s.eth_ip, kHostCap);
  // The same check as at load: the text may have been typed since. Anything but a port
  // number gives 0, which no connection is made to.
  const std::optional<long> port = parse_long(s.eth_port);
  p.tcp_port = port && pref_range("Eth_PORT").contains(static_cast<double>(*port)) ? static_cast<std::int32_t>(*port) : 0;
  return p;
}

int RotorLink::link_open() {
  switch (params.link_type) {
    case kLinkSerial:
      return serial_.open(params.serial_index, params.serial_baud);
    case kLinkTcp:
      if (tcp_.sock() < 0) tcp_.connect(params.tcp_host, params.tcp_port, *sink);
      return tcp_.is_open() ? 0 : 1;
    default:
      return -1;
  }
}

void RotorLink::link_close() {
  // The link type may have changed while a link was open: close whatever is open, so a
  // port or socket is never left behind.
  serial_.close();
  if (params.link_type == kLinkTcp || tcp_.is_open()) tcp_.close(*sink);
}

int RotorLink::link_drain() {
  switch (params.link_type) {
    case kLinkSerial:
      return serial_.drain();
    case kLinkTcp:
      return tcp_.drain(read_wait_ms_);
    default:
      return -1;
  }
}

int RotorLink::link_read_line(bool first, std::string& line, std::size_t max) {
  switch (params.link_type) {
    case kLinkSerial:
      return serial_.read_line(first, line, max, read_wait_ms_);
    case kLinkTcp:
      return tcp_.read_line(first, line, read_wait_ms_);
    default:
      line.clear();
      return -1;
  }
}

long RotorLink::link_write(std::string_view text) {
  switch (params.link_type) {
    case kLinkSerial:
      return serial_.write(text);
    case kLinkTcp:
      return tcp_.write(text);
    default:
      return -1;
  }
}

bool RotorLink::link_alive() {
  switch (params.link_type) {
    case kLinkSerial:
      return serial_.alive();
    case kLinkTcp:
      return tcp_.alive();
    default:
      return false;
  }
}

bool RotorLink::link_is_open() const {
  switch (params.link_type) {
    case kLinkSerial:
      return serial_.is_open();
    case kLinkTcp:
      return tcp_.is_open();
    default:
      return false;
  }
}

}  // namespace tarvex
