// What a satellite's name tells about its downlink: the scan-line parameters of the
// weather satellites and their built-in frequencies.
#pragma once

#include "orbit/records.h"

namespace tarvex {

// Sets orbit.line_param and orbit.line_pixels from the name and, for the weather
// satellites, the downlink frequencies while none are assigned yet.
void apply_weather_params(Satellite& sat);

}  // namespace tarvex
