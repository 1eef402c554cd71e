// Feeds arbitrary text to the preference reader: it must not crash, and every text
// field must stay within its capacity.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/ui_sink.h"
#include "prefs/pref_table.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tarvex::Settings s;
  tarvex::build_pref_defaults(s);
  tarvex::read_pref_text(std::string_view(reinterpret_cast<const char*>(data), size), s, tarvex::null_sink());
  for (const tarvex::PrefRow& row : tarvex::pref_table()) {
    if (row.kind == tarvex::PrefKind::String && row.text(s).size() >= row.capacity) std::abort();
  }
  (void)tarvex::format_pref_file(s);
  return 0;
}
