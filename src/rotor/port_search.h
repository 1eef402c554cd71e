// The search for the controller's serial port: COM1 to COM16 are opened in turn and
// asked for the controller's identity.
#pragma once

#include "rotor/link.h"
#include "platform/ui_sink.h"

namespace tarvex {

struct Settings;

// Flag added to the index of the first port that opened when none answered.
inline constexpr int kPortNoAnswer = 0x100;
// Ports tried by the search: COM1 .. COM16.
inline constexpr int kSearchPorts = 16;
// The pause after "request_id" before reading (after the usual 100 ms).
inline constexpr int kSearchWaitMs = 1600;

// Where the next search starts: after the port found last time.
struct PortSearch {
  int next_start = 0;
};

// Returns the index of the port whose controller answered "ID: rotorctrl"; else the
// first index that opened with kPortNoAnswer added; -1 when no port opened; -2 (doing
// nothing) when the link is not serial. Leaves the link closed.
int search_port(RotorLink& link, PortSearch& search, UiSink& sink);

// Shows a search result on the connection label (green found, yellow no answer, red
// nothing) and makes the port found the configured one ("Portnr" and the link's index).
void apply_search_result(int result, Settings& settings, RotorLink& link, UiSink& sink);

}  // namespace tarvex
