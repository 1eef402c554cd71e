// The search for the controller's serial port: every serial device there is (the
// stable /dev/serial/by-id links first, then ttyUSB*, ttyACM*, ttyS*) is opened in turn
// and asked for the controller's identity.
#pragma once

#include <string>
#include <vector>

#include "rotor/link.h"
#include "platform/ui_sink.h"

namespace tarvex {

struct Settings;

// Flag added to the index of the first device that opened when none answered.
inline constexpr int kPortNoAnswer = 0x10000;
// The pause after "request_id" before reading (after the usual 100 ms).
inline constexpr int kSearchWaitMs = 1600;

struct PortSearch {
  // Where the devices are looked for (tests point it at a folder of links).
  std::string dev_root = "/dev";
  // The devices the last search went through, in its order; its result indexes them.
  std::vector<std::string> devices;
  // The device found last time: the next search starts after it.
  std::string last_found;
};

// Goes through serial_search_devices(search.dev_root), starting after the device found
// last time. Returns the index in search.devices of the device whose controller
// answered "ID: rotorctrl"; else the index of the first device that opened with
// kPortNoAnswer added; -1 when no device opened; -2 (doing nothing) when the link is
// not serial. Leaves the link closed and its parameters as they were.
int search_port(LineLink& link, PortSearch& search, UiSink& sink);

// Shows a search result on the connection label with the device's name (green found,
// yellow no answer, red nothing) and makes that device the configured port: its COM
// number ("Portnr") when a COM number stands for it, else its path ("Port_device").
void apply_search_result(int result, const PortSearch& search, Settings& settings, LineLink& link,
                         UiSink& sink);

}  // namespace tarvex
