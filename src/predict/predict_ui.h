// What the pass prediction shows while it works: message boxes, the lines of the
// next-pass text, the progress window and diagnostic lines. The GUI fills these with
// its windows; tarvex-cli and the tests fill them with plain output or a recorder. An
// empty member means "show nothing".
#pragma once

#include <functional>
#include <string_view>

namespace tarvex {

struct PredictUi {
  // A message box with a title ("Info", "Error", "???") and one text.
  std::function<void(std::string_view title, std::string_view text)> message;
  // One line of the main window's text box; `clear` empties the box first.
  std::function<void(std::string_view line, bool clear)> text_line;
  // The progress window: opened with a title, updated with the part done (0..1);
  // an update returns true when the user asked to cancel.
  std::function<void(std::string_view title, bool cancel_button)> progress_open;
  std::function<bool(double fraction)> progress_update;
  std::function<void()> progress_close;
  // Diagnostic lines that the program writes on standard output.
  std::function<void(std::string_view text)> diag;

  void show_message(std::string_view title, std::string_view text) const {
    if (message) message(title, text);
  }
  void show_diag(std::string_view text) const {
    if (diag) diag(text);
  }
};

}  // namespace tarvex
