// A main-window port that keeps what the windows asked of it, for tests. What the main
// window would answer (its "Run" toggle, "Disabled/Enabled", the clock) is set by the
// test; `on_set_time`, `on_set_run` and `on_show_pass` let a test play the main window's reaction.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "orbit/timeconv.h"
#include "station/main_window_port.h"

namespace tarvex::test {

class RecordingPort : public MainWindowPort {
 public:
  explicit RecordingPort(UiSink& sink) : sink_(sink) {}

  UiSink& sink() override { return sink_; }

  TimeRec clock_now() override { return clock; }
  void set_time(std::int64_t unix_seconds, int msec) override {
    calls.emplace_back("time");
    times.push_back(unix_seconds);
    time_msecs.push_back(msec);
    if (on_set_time) on_set_time(unix_seconds, msec);
  }
  bool run_on() override { return run; }
  void set_run(bool on) override {
    calls.emplace_back(on ? "run on" : "run off");
    run = on;
    if (on_set_run) on_set_run(on);
  }
  void send_remote_time(const TimeRec& utc) override {
    TimeRec t = utc;
    remote_times.push_back(tm_to_unix(t));
  }

  void follow(SatId sat) override {
    calls.emplace_back("select");
    followed = sat;
  }
  void show_pass(const PassInfo& pass) override {
    calls.emplace_back("pass");
    shown_pass = pass;
    if (on_show_pass) on_show_pass(pass);
  }
  void clear_pass() override {
    calls.emplace_back("no pass");
    shown_pass.reset();
  }
  void track_changed() override { calls.emplace_back("track"); }
  int search_threads() override { return threads; }

  void elements_changed() override { ++elements_changes; }
  void elements_edited() override { ++element_edits; }
  void show_kepler_age(const KeplerAgeView& view) override { kepler_ages.push_back(view.text); }
  void download_busy(bool busy) override { busy_states.push_back(busy); }

  void settings_changed() override { ++settings_changes; }
  std::string preference_file() override { return pref_file; }
  bool output_enabled() override { return output; }
  void show_sat_uploaded(bool on) override { sat_uploaded.push_back(on); }
  void open_hw_prefs() override { ++hw_prefs_opened; }
  void show_fixed_row(bool on) override { fixed_row.push_back(on); }
  void set_debug_open(bool open) override {
    debug_open = open;
    if (on_set_debug_open) on_set_debug_open(open);
  }
  void select_sat(SatId sat) override {
    calls.emplace_back("sel");
    followed = sat;
  }

  // Answers, set by the test.
  TimeRec clock;
  bool run = true;
  bool output = true;
  int threads = 1;
  std::string pref_file = "tarvex.ini";
  std::function<void(std::int64_t unix_seconds, int msec)> on_set_time;
  std::function<void(bool on)> on_set_run;
  std::function<void(const PassInfo& pass)> on_show_pass;
  std::function<void(bool open)> on_set_debug_open;

  // What was asked.
  std::vector<std::string> calls;  // "time", "run on", "run off", "select", "pass", "no pass", "track"
  std::vector<std::int64_t> times;  // unix seconds set, with their msec beside
  std::vector<int> time_msecs;
  std::vector<std::int64_t> remote_times;  // unix seconds
  SatId followed = kNoSat;
  std::optional<PassInfo> shown_pass;
  int elements_changes = 0;
  int element_edits = 0;
  std::vector<std::string> kepler_ages;
  std::vector<bool> busy_states;
  int settings_changes = 0;
  std::vector<bool> sat_uploaded;
  int hw_prefs_opened = 0;
  std::vector<bool> fixed_row;
  bool debug_open = false;

 private:
  UiSink& sink_;
};

}  // namespace tarvex::test
