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

class RecordingSink : public UiSink {
 public:
  void message_box(std::string_view title, std::string_view text) override {
    boxes.emplace_back(std::string(title), std::string(text));
  }
  void message_line(std::string_view line, bool clear) override {
    if (clear) lines.clear();
    lines.emplace_back(line);
  }
  void console(std::string_view text) override { console_text += text; }
  void diag(std::string_view text) override { diags += text; }
  void progress_open(std::string_view title, bool) override { progress.emplace_back(title); }
  bool progress_update(double fraction) override {
    fractions.push_back(fraction);
    return cancel_after >= 0 && static_cast<int>(fractions.size()) > cancel_after;
  }
  void progress_close() override { ++progress_closed; }
  void pump_events() override { ++pumps; }
  void set_field(std::string_view id, std::string_view text) override {
    fields[std::string(id)] = std::string(text);
  }
  void specs_open() override { ++specs_opened; }
  void specs_clear() override { specs.clear(); }
  void specs_append(std::string_view text) override { specs += text; }
  void connection_label(std::string_view text, LabelColor bg) override {
    labels.emplace_back(std::string(text), bg);
  }
  void connection_enable(bool on) override { enabled = on; }

  // The text of a field, or "<unset>" when it was never set.
  std::string field(const std::string& id) const {
    auto it = fields.find(id);
    return it == fields.end() ? std::string("<unset>") : it->second;
  }

  std::vector<std::pair<std::string, std::string>> boxes;  // title, text
  std::vector<std::string> lines;   // the message area as it stands
  std::string console_text;         // standard-output texts, concatenated
  std::string diags;                // standard-error texts, concatenated
  std::vector<std::string> progress;  // titles of the progress windows opened
  std::vector<double> fractions;
  int progress_closed = 0;
  int cancel_after = -1;            // progress_update asks to cancel after this many updates
  int pumps = 0;
  std::map<std::string, std::string> fields;
  int specs_opened = 0;
  std::string specs;
  std::vector<std::pair<std::string, LabelColor>> labels;
  std::optional<bool> enabled;
};

}  // namespace tarvex::test
