// The radio tuned for Doppler through a rigctld daemon: the link (opened, kept and
// reopened like the rotor's), and one tuning per "Radio_cycle" of shown time for the
// followed satellite. Both front ends drive it from Run, at the shown time, so a
// simulated or typed time tunes as well and a pass can be rehearsed.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "orbit/records.h"
#include "prefs/settings.h"
#include "radio/frequencies.h"
#include "radio/tuning.h"
#include "rotor/link.h"

namespace tarvex {

// Where the daemon is and how the tuning goes ("Radio_IP", "Radio_PORT", "Radio_cycle",
// "Radio_step", "Radio_follow").
struct RadioParams {
  std::string host = "127.0.0.1";
  int port = 4532;
  int cycle_ms = 1000;
  double step_hz = 10;
  bool follow_dial = false;
};

RadioParams radio_params_from_settings(const Settings& s);
// "rigctld:HOST[:PORT]" into `p` (the port defaults to 4532); false, with `p` as it
// was, for anything else.
bool parse_rig_spec(std::string_view spec, RadioParams& p);
std::string rig_description(const RadioParams& p);  // "rigctld:HOST:PORT"

// What the radio window shows.
struct RadioView {
  std::string sat;                     // the followed satellite; empty: none
  double down_hz = 0, up_hz = 0;       // nominal; 0: none known
  double down_doppler = 0, up_doppler = 0;  // Hz added by the Doppler shift at the last tuning
  std::optional<double> set_down, set_up;   // last set
  std::optional<double> read_down;          // read back before the last tuning
  double offset_hz = 0;                // in force for this pass
  std::string mode;
  bool link_open = false;
  std::string link_text;               // "rigctld:127.0.0.1:4532 open", "... lost (...)", ...
};

class RadioTuner {
 public:
  RadioTuner();

  RadioParams params;         // takes effect at the next opening
  bool engaged = true;        // disengaged: nothing is sent, the link stays as it is
  FrequencyTable freqs;       // the frequency file as read
  // Link events and faults, once each ("link rigctld:... lost (...); reopening").
  std::function<void(const std::string&)> report;
  // One line per tuning, tab-separated: time (UTC), satellite, what was sent ("M FM",
  // "S 1 VFOB", "F <Hz>", "I <Hz>") and "sent", "failed" or "no link".
  std::function<void(const std::string&)> tuning_line;

  // One tick at shown time `now` for `sat` (null: none followed) seen from `observer`.
  // Tunes when a cycle of shown time has passed since the last tuning (or the time
  // went back); `mono_ms` paces the reconnection. Waits at most one read wait.
  void tick(const TimeRec& now, std::int64_t mono_ms, const Satellite* sat, const GeoPos& observer);

  // The offset of the followed satellite for this pass (+/- and reset in the window).
  void nudge_offset(double hz);
  void reset_offset();
  // Forgets the pass: mode and split are sent again, the offset is the file's again.
  void restart();
  void close();
  const RadioView& view() const { return view_; }
  RotorLink& link() { return link_; }

 private:
  bool ensure_link(std::int64_t mono_ms);
  void lost(const std::string& why);
  void back_off();
  // The daemon answered: the link is reported open (or back) once, the back-off reset.
  void answered();
  // One command answered "RPRT n": n, or nothing (then the link is given up).
  std::optional<int> command(const std::string& cmd);
  std::optional<double> read_frequency();
  void refused(const std::string& cmd, int code);
  void say(const std::string& s) const {
    if (report) report(s);
  }

  RotorLink link_;
  RadioView view_;
  SatId sat_ = kNoSat;
  bool was_up_ = false;
  bool mode_sent_ = false;
  bool split_sent_ = false;
  bool refusal_said_ = false;   // this pass
  bool missing_said_ = false;   // this satellite
  std::optional<std::int64_t> last_tune_ms_;  // shown time
  // Link keeping, as the rotor link's.
  bool down_ = false;
  bool said_open_ = false;
  int wait_ms_ = 0;
  std::int64_t last_mono_ = 0;
  std::int64_t next_try_ms_ = 0;
  std::string link_name_;
};

}  // namespace tarvex
