// Progress of a long prediction for a person at a terminal: one line on standard error,
// rewritten in place ("Predicting... 42%") and wiped when the work is done. Standard
// error that is a pipe or a file gets none of it, so logs and scripts see only the
// warnings.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "platform/ui_sink.h"

namespace tarvex::cli {

class TerminalProgress : public UiSink {
 public:
  // Shows progress only when `out` is a terminal.
  explicit TerminalProgress(std::FILE* out = stderr);
  ~TerminalProgress() override;
  TerminalProgress(const TerminalProgress&) = delete;
  TerminalProgress& operator=(const TerminalProgress&) = delete;

  void progress_open(std::string_view title, bool cancel_button) override;
  bool progress_update(double fraction) override;
  void progress_close() override;

 private:
  std::FILE* out_;
  bool terminal_;
  bool open_ = false;
  int shown_ = -1;  // percent last written
  std::string title_;
};

}  // namespace tarvex::cli
