// The rows of the satellite list: where each shown object is at one moment (azimuth,
// elevation, range, range rate, Doppler of its downlink) and what happens next (the
// rise or set of its current or next pass, with that pass's maximum elevation).
// tarvex-cli look and the "Satellites" window both build their rows here, so they show
// the same numbers for the same moment.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "orbit/records.h"

namespace tarvex {

struct Settings;
struct FrequencyTable;

// How far ahead the next event is looked for.
inline constexpr int kNextEventDays = 3;

struct NextEvent {
  // NeverSets, NeverRises: the search gave up on an object that stayed up (or down) for
  // one orbit's search.
  enum class Kind { None, Aos, Los, NoPass, NeverSets, NeverRises };
  Kind kind = Kind::None;     // None: an object without passes (geostationary, fixed)
  std::int64_t in_s = 0;      // seconds from the moment to the rise (Aos) or set (Los)
  float max_elev = 0;         // rad, the maximum of that pass
  PassInfo pass;              // the pass itself (Aos, Los)
};

struct SatRow {
  SatId sat = kNoSat;
  std::string name;
  bool failed = false;                // no position: `why` says why
  std::string why;
  float azim = 0;                     // rad
  float elev = 0;                     // rad
  double range_km = 0;
  double closing_kms = 0;             // range rate, km/s, positive approaching, as the look angles give it
  double doppler_ppm = 0;
  std::optional<double> downlink_hz;  // the nominal downlink, where one is known
  std::optional<double> doppler_hz;   // on that downlink
  bool up = false;                    // at or above the horizon ("Elev_horizon")
  NextEvent next;
};

// The nominal downlink in MHz of `sat`, where one is known: the frequency file's row
// (`freqs`, when given) or the built-in weather table, as the radio tunes it.
std::optional<double> downlink_mhz(const Satellite& sat, const FrequencyTable* freqs);

// The current or next pass of `sat` at `t` as the followed satellite's is searched
// (horizon, detect and flip of the settings), over kNextEventDays days.
NextEvent next_event(const Satellite& sat, const TimeRec& t, const Settings& s);

// A satellite's next event kept from one moment to the next, as the followed satellite's
// pass is held: the pass found from `from` stays the answer while the moment lies in
// [from, its set], for the same elements and thresholds. A list of hundreds of
// satellites then searches only where a pass has ended, not every row at every tick.
struct HeldEvent {
  std::int64_t from = -1;
  // With no pass held: the search found none from `from` to here. A later moment looks
  // only at what its own window adds beyond it.
  std::int64_t searched_to = -1;
  double epoch_jd = 0;
  float horizon = 0, detect = 0, flip = 0;
  GeoPos observer;
  NextEvent e;
};

// next_event through `held`: the same answer, searched only when the held one lapses.
NextEvent next_event_held(const Satellite& sat, const TimeRec& t, const Settings& s, HeldEvent& held);

// "AOS in 12:03", "LOS in 1:04:10", "no pass in 3 days", "never sets", "never rises";
// "-" for None.
std::string next_event_text(const NextEvent& e);

// The row of `sat` at `t`. The record's sub-point and look angles are updated as the
// tracking cycle updates them (with range rate).
// The downlink from `freqs` (see downlink_mhz). With `held`, the next event goes through
// next_event_held.
SatRow sat_row(Satellite& sat, const TimeRec& t, const Settings& s, const GeoPos& fixed_point,
               const FrequencyTable* freqs = nullptr, HeldEvent* held = nullptr);

// The columns of the list, in their order; the sort order below takes one of them.
enum class SatColumn { Name, Azim, Elev, Range, RangeRate, Doppler, Next, MaxElev, Count };

// Strict weak order of two rows by a column (the name breaks ties, so the order is the
// same every time). Rows without a value in the column (no position, no downlink, no
// pass) go last whichever way the list is sorted.
bool row_before(const SatRow& a, const SatRow& b, SatColumn column, bool descending);

// Seconds from `t` to the event, for ordering: the soonest event first.
std::int64_t event_order_key(const NextEvent& e);

}  // namespace tarvex
