// Where core routines send what the user must see: a message window (title and text)
// and diagnostic lines for the standard error stream. The GUI fills it with message
// boxes, tests with a recorder; stderr_sink() prints both to standard error.
#pragma once

#include <string_view>

namespace tarvex {

class MessageSink {
 public:
  virtual ~MessageSink() = default;
  // A message window, e.g. ("Error", "Can't open pref-file tarvex.ini for write.").
  virtual void show(std::string_view title, std::string_view text) = 0;
  // Diagnostic text for standard error, written as it stands (line ends included).
  virtual void diag(std::string_view text) = 0;
};

// Prints messages as "title: text" lines and diagnostics as they are, to stderr.
MessageSink& stderr_sink();

}  // namespace tarvex
