// The controller link named on the command line, shared by the commands that drive a
// rotor (station, rotctld).
#pragma once

#include <string>

#include "prefs/settings.h"
#include "rotor/link.h"

namespace tarvex::cli {

// "tcp:HOST[:PORT]", "serial:COMn" or "rotctld:HOST[:PORT]" written into the
// settings, so that every part of the run uses the same link; `baud` > 0 sets the
// baud rate. A UsageError names what is wrong.
void apply_link_option(const std::string& text, long baud, Settings& s);

}  // namespace tarvex::cli
