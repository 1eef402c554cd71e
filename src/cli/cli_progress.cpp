#include "cli/cli_progress.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>

namespace tarvex::cli {

TerminalProgress::TerminalProgress(std::FILE* out) : out_(out), terminal_(::isatty(::fileno(out)) == 1) {}

TerminalProgress::~TerminalProgress() { progress_close(); }

void TerminalProgress::progress_open(std::string_view title, bool) {
  if (!terminal_) return;
  title_.assign(title);
  open_ = true;
  shown_ = -1;
  progress_update(0.0);
}

bool TerminalProgress::progress_update(double fraction) {
  if (!open_) return false;
  // Whole percents only: a prediction reports thousands of steps.
  const int percent = static_cast<int>(std::clamp(std::floor(fraction * 100.0), 0.0, 100.0));
  if (percent == shown_) return false;
  shown_ = percent;
  std::fprintf(out_, "\r%s %3d%%", title_.c_str(), percent);
  std::fflush(out_);
  return false;
}

void TerminalProgress::progress_close() {
  if (!open_) return;
  open_ = false;
  // Wipe the line, so that what follows starts on a clean one.
  std::fprintf(out_, "\r%*s\r", static_cast<int>(title_.size()) + 5, "");
  std::fflush(out_);
}

}  // namespace tarvex::cli
