// The radio tuned for Doppler through a rigctld daemon: the link (kept by a LinkKeeper,
// as the rotor's), and one tuning per "Radio_cycle" of shown time for the followed
// satellite. Both front ends drive it from Run with the update's observation, at the
// shown time, so a simulated or typed time tunes as well and a pass can be rehearsed.
// A tuning is four steps: choose the frequency, work out its Doppler, read the dial,
// send what is due.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "orbit/observation.h"
#include "orbit/records.h"
#include "prefs/settings.h"
#include "radio/frequencies.h"
#include "radio/tuning.h"
#include "rotor/link.h"
#include "rotor/link_keeper.h"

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
  bool operator==(const RadioView&) const = default;
};

// What the dial showed before a tuning.
struct DialReading {
  bool answered = false;              // false: the link went (nothing more is sent)
  std::optional<double> hz;           // the frequency read, when one was believable
  bool put_back = false;              // turned without "Follow the dial": set it again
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

  // The view for the update's observation of the followed satellite `sat` (null: none
  // followed; `obs.sat` names it), without a word to the rig: the radio that is off
  // shows what it would tune.
  void show(const Observation& obs, const Satellite* sat);
  // show, then a tuning when a cycle of shown time has passed since the last one (or the
  // time went back); `mono_ms` paces the reconnection. Waits at most one read wait.
  void tick(const Observation& obs, const Satellite* sat, std::int64_t mono_ms);

  // The offset of the followed satellite for this pass (+/- and reset in the window).
  void nudge_offset(double hz);
  void reset_offset();
  // Forgets the pass: mode and split are sent again, the offset is the file's again.
  void restart();
  void close();
  const RadioView& view() const { return view_; }
  LineLink& link() { return link_; }
  // Counts the changes of the view: a window compares it to see news.
  std::uint64_t view_changes() const { return changes_; }

 private:
  // The tuning's four steps.
  // The followed satellite's frequencies: the file's row, else the built-in downlink,
  // with this pass's offset. Nothing without a downlink (said once per satellite).
  std::optional<SatFrequency> choose_frequency(const Satellite& sat);
  // The tuning for `f` at the observation's closing speed, shown in the view.
  DopplerTuning doppler(const SatFrequency& f, const Observation& obs);
  // Reads the rig's dial; a turn becomes the offset with "Follow the dial" (`f` then
  // carries it), else the frequency is put back.
  DialReading read_dial(SatFrequency& f, const Satellite& sat);
  // Sends the mode and split once per pass and the frequencies that moved by a step;
  // one tuning line for what went.
  void send(const SatFrequency& f, const DopplerTuning& t, bool put_back, const std::string& head);

  bool ensure_link(std::int64_t mono_ms);
  void lost(const std::string& why);
  // One command answered "RPRT n": n, or nothing (then the link is given up).
  std::optional<int> command(const std::string& cmd);
  std::optional<double> read_frequency();
  void refused(const std::string& cmd, int code);
  void say(const std::string& s) const {
    if (report) report(s);
  }
  void link_to_view();
  void tuning_log(const std::string& text) const {
    if (tuning_line) tuning_line(text);
  }

  LineLink link_;
  LinkKeeper keeper_{link_, "the daemon"};
  RadioView view_;
  std::uint64_t changes_ = 0;
  SatId sat_ = kNoSat;
  bool was_up_ = false;
  bool mode_sent_ = false;
  bool split_sent_ = false;
  bool refusal_said_ = false;   // this pass
  bool missing_said_ = false;   // this satellite
  std::optional<SatFrequency> row_;  // the frequency chosen at the last show
  std::optional<std::int64_t> last_tune_ms_;  // shown time
};

}  // namespace tarvex
