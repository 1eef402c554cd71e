// Port search. The user watches the label go through the devices, so events run after
// each change; every device is closed again before the next is tried.
#include "rotor/port_search.h"

#include <algorithm>

#include "platform/serial.h"
#include "prefs/settings.h"
#include "rotor/protocol.h"

namespace tarvex {

int search_port(LineLink& link, PortSearch& search, UiSink& sink) {
  // A non-serial link is left untouched: not disabled, not closed.
  if (link.params.link_type != kLinkSerial) return -2;
  sink.connection_enable(false);
  link.link_close();
  // The configured parameters are saved so they can be restored after the loop has overwritten
  // serial_device.
  const LinkParams configured = link.params;
  search.devices = serial_search_devices(search.dev_root);
  const int count = static_cast<int>(search.devices.size());
  const auto last = std::find(search.devices.begin(), search.devices.end(), search.last_found);
  // The search starts after the last device found. With devices a, b, c and last_found b, start is
  // 2 and the order is c, a, b. If last_found is absent, the search starts at 0.
  const int start = last == search.devices.end() ? 0 : static_cast<int>(last - search.devices.begin()) + 1;
  int first_open = -1;
  int found = -1;
  // With no devices the loop does not run, so first_open stays -1 and the result is -1.
  for (int i = 0; i < count && found < 0; ++i) {
    const int index = (start + i) % count;
    const std::string& device = search.devices[static_cast<std::size_t>(index)];
    sink.connection_label("S: " + device, LabelColor{0, 0, 0});
    sink.pump_events();
    link.params.serial_device = device;
    if (link.link_open() != 0) continue;
    if (first_open < 0) first_open = index;
    // The first device that answers ends the loop. Only the first device that opened is remembered
    // as the fallback.
    if (request_id(link, sink, nullptr, kSearchWaitMs)) found = index;
    link.link_close();
  }
  link.params = configured;
  if (found >= 0) {
    search.last_found = search.devices[static_cast<std::size_t>(found)];
    return found;
  }
  if (first_open < 0) return -1;
  search.last_found = search.devices[static_cast<std::size_t>(first_open)];
  // The first device that opened is returned with the flag added: index 3 gives 0x10003.
  return first_open | kPortNoAnswer;
}

void apply_search_result(int result, const PortSearch& search, Settings& settings, LineLink& link,
                         UiSink& sink) {
  if (result == -2) return;
  // Masking with kPortNoAnswer - 1 strips the flag: 0x10003 gives 3.
  const std::size_t index = result < 0 ? 0 : static_cast<std::size_t>(result & (kPortNoAnswer - 1));
  if (result < 0 || index >= search.devices.size()) {
    sink.connection_label("no port", LabelColor{255, 0, 0});
    return;
  }
  const std::string& device = search.devices[index];
  const LabelColor color =
      (result & kPortNoAnswer) ? LabelColor{255, 255, 0} : LabelColor{0, 255, 0};
  sink.connection_label("port " + device, color);
  // A COM number that stands for the device keeps the setting a number, as on Windows.
  int com = -1;
  // The first COM number whose device path equals the device wins.
  for (int i = 0; i < kComPortCount && com < 0; ++i)
    if (com_device_path(i) == device) com = i;
  if (com >= 0) {
    settings.portnr = com;
    // Clearing the path lets "Portnr" govern. Otherwise the path is set and "Portnr" is left as it
    // was.
    settings.port_device.clear();
  } else {
    settings.port_device = device;
  }
  // The link's parameters follow the settings, so the next link_open uses the chosen port.
  link.params.serial_index = settings.portnr;
  link.params.serial_device = settings.port_device;
}

}  // namespace tarvex
