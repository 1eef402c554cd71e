// The standard-error message sink.
#include "app/message_sink.h"

#include <cstdio>

namespace tarvex {

namespace {

class StderrSink final : public MessageSink {
 public:
  void show(std::string_view title, std::string_view text) override {
    // The %.*s precision prints exactly size() bytes of each view, so neither view needs a
    // terminating null.
    std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(title.size()), title.data(),
                 static_cast<int>(text.size()), text.data());
  }
  void diag(std::string_view text) override {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
  }
};

}  // namespace

MessageSink& stderr_sink() {
  // Built on the first call and then shared by every caller for the rest of the run.
  static StderrSink sink;
  return sink;
}

}  // namespace tarvex
