// A sink that keeps everything it is shown, for tests.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/ui_sink.h"

namespace tarvex::test {

// Keeps every call in public fields that tests read directly or through the *_shown accessors,
// which give "<unset>" for anything never shown.
class RecordingSink : public UiSink {
 public:
  void message_box(std::string_view title, std::string_view text) override {
    boxes.emplace_back(std::string(title), std::string(text));
  }
  void message_line(std::string_view line, bool clear) override {
    // With `clear`, earlier lines are dropped before this one is added, so `lines` mirrors the
    // message area rather than the whole history.
    if (clear) lines.clear();
    lines.emplace_back(line);
  }
  // Console and diagnostic texts are appended without separators and never cleared.
  void console(std::string_view text) override { console_text += text; }
  void diag(std::string_view text) override { diags += text; }
  void progress_open(std::string_view title, bool) override { progress.emplace_back(title); }
  bool progress_update(double fraction) override {
    fractions.push_back(fraction);
    // With cancel_after = -1 it never cancels. With 2, the first two updates return false, and the
    // third (size 3 > 2) and every later one return true.
    return cancel_after >= 0 && static_cast<int>(fractions.size()) > cancel_after;
  }
  void progress_close() override { ++progress_closed; }
  void pump_events() override { ++pumps; }
  void last_sent(std::string_view text) override { sent = text; }
  void controller_response(std::string_view text) override { response = text; }
  void sat_uploaded(std::string_view name) override { uploaded = name; }
  // The per-axis maps keep only the latest text for each key.
  void calibration_state(RotorAxis axis, std::string_view text) override { calibration[axis] = text; }
  void pulse_count(RotorAxis axis, std::string_view text) override { pulses[axis] = text; }
  void controller_value(ControllerValue which, std::string_view text) override { values[which] = text; }
  void specs_open() override { ++specs_opened; }
  void specs_clear() override { specs.clear(); }
  void specs_append(std::string_view text) override { specs += text; }
  void connection_label(std::string_view text, LabelColor bg) override {
    labels.emplace_back(std::string(text), bg);
  }
  void connection_enable(bool on) override { enabled = on; }
  // Every readback is kept in call order, including stale ones.
  void rotor_readback(double azim, double elev, bool stale) override { readbacks.push_back({azim, elev, stale}); }
  void link_event(std::string_view line) override { link_events.emplace_back(line); }

  // The last text shown, or "<unset>" when there was none.
  std::string last_sent_shown() const { return sent.value_or(kUnset); }
  std::string response_shown() const { return response.value_or(kUnset); }
  std::string sat_uploaded_shown() const { return uploaded.value_or(kUnset); }
  // Map-backed values go through `shown`, so a key never set also reads "<unset>".
  std::string calibration_shown(RotorAxis axis) const { return shown(calibration, axis); }
  std::string pulses_shown(RotorAxis axis) const { return shown(pulses, axis); }
  std::string value_shown(ControllerValue which) const { return shown(values, which); }

  std::vector<std::pair<std::string, std::string>> boxes;  // title, text
  std::vector<std::string> lines;   // the message area as it stands
  std::string console_text;         // standard-output texts, concatenated
  std::string diags;                // standard-error texts, concatenated
  std::vector<std::string> progress;  // titles of the progress windows opened
  std::vector<double> fractions;
  int progress_closed = 0;
  int cancel_after = -1;            // progress_update asks to cancel after this many updates
  int pumps = 0;
  // Optional, so a test can tell "never shown" apart from "shown an empty string".
  std::optional<std::string> sent, response, uploaded;
  std::map<RotorAxis, std::string> calibration, pulses;
  std::map<ControllerValue, std::string> values;
  int specs_opened = 0;
  std::string specs;
  std::vector<std::pair<std::string, LabelColor>> labels;
  // Stays nullopt until connection_enable is first called.
  std::optional<bool> enabled;
  struct Readback {
    double azim, elev;
    bool stale;
  };
  std::vector<Readback> readbacks;
  std::vector<std::string> link_events;

 private:
  static constexpr const char* kUnset = "<unset>";
  template <typename Key>
  static std::string shown(const std::map<Key, std::string>& m, Key k) {
    auto it = m.find(k);
    return it == m.end() ? std::string(kUnset) : it->second;
  }
};

}  // namespace tarvex::test
