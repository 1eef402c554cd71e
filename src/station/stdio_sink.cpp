/*
 * Writes each kind of sink text to a C stream and flushes after every write, so the text appears
 * at once and in order even when both streams share a terminal.
 */
#include "station/stdio_sink.h"

namespace tarvex {
namespace {

void put(std::FILE* f, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), f);
  std::fflush(f);
}

}  // namespace

void StdioSink::message_box(std::string_view title, std::string_view text) {
  std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(title.size()), title.data(),
               static_cast<int>(text.size()), text.data());
  std::fflush(stderr);
}

void StdioSink::message_line(std::string_view line, bool /*clear*/) {
  put(console_, line);
  // A line without its own newline gets one, so an empty line still prints as a blank line.
  if (line.empty() || line.back() != '\n') put(console_, "\n");
}

void StdioSink::console(std::string_view text) { put(console_, text); }

void StdioSink::diag(std::string_view text) { put(stderr, text); }

StdioSink& stdio_sink() {
  static StdioSink sink(stdout);
  return sink;
}

StdioSink& stderr_sink() {
  static StdioSink sink(stderr);
  return sink;
}

}  // namespace tarvex
