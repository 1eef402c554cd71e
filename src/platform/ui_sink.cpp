/*
 * One shared do-nothing sink serves every caller; MessageCap lets console and diag texts share one
 * budget through pass(), and finish reports the count held back.
 */
#include "platform/ui_sink.h"

#include <utility>

namespace tarvex {

UiSink& null_sink() {
  // Stateless, so one instance serves every thread.
  static UiSink sink;
  return sink;
}

MessageCap::MessageCap(UiSink& out, int limit, std::string what)
    : out_(out), limit_(limit), what_(std::move(what)) {}

MessageCap::~MessageCap() { finish(); }

// With limit 3 and five texts, three pass and held_ ends at 2: "(2 more messages about ... not
// shown)".
bool MessageCap::pass() {
  if (shown_ < limit_) {
    ++shown_;
    return true;
  }
  ++held_;
  return false;
}

void MessageCap::console(std::string_view text) {
  if (pass()) out_.console(text);
}

void MessageCap::diag(std::string_view text) {
  if (pass()) out_.diag(text);
}

void MessageCap::finish() {
  if (held_ == 0) return;
  out_.diag("(" + std::to_string(held_) + " more message" + (held_ == 1 ? "" : "s") + " about " + what_ +
            " not shown)\n");
  // Reset, so the destructor after an explicit finish prints nothing again.
  held_ = 0;
}

}  // namespace tarvex
