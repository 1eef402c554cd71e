// The prediction list as text: the rows of the prediction window's list and the
// "passes.txt" table. Times are local (UTC plus the whole hours of the offset).
#pragma once

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "orbit/records.h"
#include "predict/local_time.h"

namespace tarvex {

inline constexpr const char* kPassSeparator = "-----------------------------------------";

// One row of the list: name, AOS, LOS, maximum time, maximum elevation, "E"/"W",
// "N->S"/"S->N", frequency, and the hidden index ("0" on separator rows).
using PassRow = std::array<std::string, 9>;

// `sats` holds the satellites the passes belong to (names and frequencies).
std::vector<PassRow> prediction_rows(const PassList& passes, const SatList& sats, float utc_offset,
                                     bool freq_high);

// Writes the "passes.txt" table of `passes` to `file`, the zone named in its header.
// Each pass in the zone's offset at its own rise (the system's zone changes it with
// daylight saving).
void write_pass_table(std::FILE* file, const PassList& passes, const SatList& sats, const LocalZone& zone);
inline void write_pass_table(std::FILE* file, const PassList& passes, const SatList& sats, float utc_offset) {
  write_pass_table(file, passes, sats, LocalZone{utc_offset, false});
}

}  // namespace tarvex
