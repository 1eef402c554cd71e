// Port search. The user watches the label count through the ports, so events run
// after each change; every port is closed again before the next is tried.
#include "rotor/port_search.h"

#include "prefs/settings.h"
#include "rotor/protocol.h"

namespace tarvex {

int search_port(RotorLink& link, PortSearch& search, UiSink& sink) {
  if (link.params.link_type != kLinkSerial) return -2;
  sink.connection_enable(false);
  link.link_close();
  int first_open = -1;
  const int start = ((search.next_start % kSearchPorts) + kSearchPorts) % kSearchPorts;
  for (int i = 0; i < kSearchPorts; ++i) {
    const int index = (start + i) % kSearchPorts;
    sink.connection_label(format_cmd("S: %d", index + 1), LabelColor{0, 0, 0});
    sink.pump_events();
    link.params.serial_index = index;
    if (link.link_open() != 0) continue;
    if (first_open < 0) first_open = index;
    const bool found = request_id(link, sink, nullptr, kSearchWaitMs);
    link.link_close();
    if (found) {
      search.next_start = index + 1;
      return index;
    }
  }
  if (first_open < 0) return -1;
  search.next_start = first_open + 1;
  return first_open | kPortNoAnswer;
}

void apply_search_result(int result, Settings& settings, RotorLink& link, UiSink& sink) {
  if (result == -2) return;
  if (result < 0) {
    sink.connection_label("no port", LabelColor{255, 0, 0});
    return;
  }
  const int index = result & (kPortNoAnswer - 1);
  const LabelColor color =
      (result & kPortNoAnswer) ? LabelColor{255, 255, 0} : LabelColor{0, 255, 0};
  sink.connection_label(format_cmd("port %d", index + 1), color);
  settings.portnr = index;
  link.params.serial_index = index;
}

}  // namespace tarvex
