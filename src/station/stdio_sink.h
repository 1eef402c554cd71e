// The sink of a run without windows: message boxes become "title: text" lines on
// standard error, diagnostics go to standard error as they stand, and the program's
// standard-output texts go to the stream chosen at construction. tarvex-cli keeps its
// standard output for its results and sends those texts to standard error too.
#pragma once

#include <cstdio>
#include <string_view>

#include "platform/ui_sink.h"

namespace tarvex {

class StdioSink : public UiSink {
 public:
  explicit StdioSink(std::FILE* console_stream = stdout) : console_(console_stream) {}

  void message_box(std::string_view title, std::string_view text) override;
  void message_line(std::string_view line, bool clear) override;
  void console(std::string_view text) override;
  void diag(std::string_view text) override;

 private:
  std::FILE* console_;
};

// Standard-output texts on standard output (tarvex before its window exists).
StdioSink& stdio_sink();
// Everything on standard error (tarvex-cli).
StdioSink& stderr_sink();

}  // namespace tarvex
