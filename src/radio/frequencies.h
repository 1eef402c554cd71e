// The frequencies of each satellite for the radio: "frequencies.txt" beside
// "tarvex.ini", one satellite a line:
//   NAME  DOWNLINK_HZ  UPLINK_HZ_OR_0  MODE  OFFSET_HZ  INVERTING(y/n)
// The name may hold spaces: the last five words are the values. "#" starts a comment
// line; MODE is a rigctld mode word (FM, USB, LSB, CW, ...) or "-" for none.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "orbit/records.h"

namespace tarvex {

struct SatFrequency {
  std::string name;
  double down_hz = 0;      // nominal downlink
  double up_hz = 0;        // nominal uplink; 0: none
  std::string mode;        // empty: none sent
  double offset_hz = 0;    // added to the tuned downlink (calibration, the dial)
  bool inverting = false;  // the transponder turns its passband over
};

inline constexpr std::string_view kFrequencyFileName = "frequencies.txt";

// What a frequency file may hold: the file is read by hand-editors' rules, but bounded.
inline constexpr std::size_t kFrequencyFileMax = 1 << 20;
inline constexpr std::size_t kFrequencyRowsMax = 10000;
inline constexpr double kRadioHzMax = 300e9;
inline constexpr double kRadioOffsetMax = 1e6;

struct FrequencyTable {
  std::vector<SatFrequency> rows;
  const SatFrequency* find(std::string_view name) const;
  SatFrequency* find(std::string_view name);
};

// Reads the rows of `text`; each line that cannot be taken is skipped and named in
// `problems` ("line 7: ..."). Rows of a name given twice: the last wins.
void parse_frequencies(std::string_view text, FrequencyTable& out, std::vector<std::string>& problems);
std::string format_frequencies(const FrequencyTable& table);

// The built-in downlinks of the satellites in `sats` (the weather table: the 137 MHz
// transmitter where there is one, else the high-rate one), as rows of a new file.
FrequencyTable builtin_frequencies(const SatList& sats);

// Reads `path` into `out`. A missing file is created (atomically) from
// builtin_frequencies(sats). 0 on success, else the errno; `problems` receives the
// lines skipped and why a file could not be read or written.
int load_frequencies(const std::string& path, const SatList& sats, FrequencyTable& out,
                     std::vector<std::string>& problems);
// Writes the table in one step: a crash leaves the old file or the new one. 0 or errno.
int save_frequencies(const std::string& path, const FrequencyTable& table);

// The satellite's nominal downlink in Hz: from `table` when it lists the satellite,
// else the built-in weather table; 0 when neither knows one.
double nominal_downlink_hz(const Satellite& sat, const FrequencyTable* table);

// The frequency file beside the preference file `pref_path` (the current directory when
// there is none).
std::string frequency_file_path(const std::string& pref_path);

}  // namespace tarvex
