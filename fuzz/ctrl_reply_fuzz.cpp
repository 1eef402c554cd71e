// The controller's reply lines are untrusted: the monitor items, the status line and
// the preference rows must take any bytes without a crash or a read outside them.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "rotor/ctrldata.h"
#include "rotor/reply_poll.h"
#include "platform/ui_sink.h"

namespace {
class NullSink : public tarvex::UiSink {};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  NullSink sink;
  tarvex::parse_ctrldata(text, &sink);
  tarvex::show_status_line(tarvex::parse_status_line(text), sink);
  tarvex::parse_pref_line(text);
  tarvex::config_reply_line(text, sink);
  return 0;
}
