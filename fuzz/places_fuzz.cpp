// Feeds any bytes to the places reader as a places file, and checks what it lists:
// coordinates inside their ranges, names within their bound, valid UTF-8 without a
// control character.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/name_text.h"
#include "platform/ui_sink.h"
#include "prefs/places.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const tarvex::Waypoint& w : tarvex::read_places_text(text, tarvex::null_sink())) {
    if (!std::isfinite(w.lat) || std::fabs(w.lat) > 90 || !std::isfinite(w.lon) || std::fabs(w.lon) > 180)
      std::abort();
    if (w.name.size() > tarvex::kPlaceNameMax || tarvex::has_control_byte(w.name)) std::abort();
    if (tarvex::clean_name(w.name) != w.name) std::abort();  // already valid UTF-8
  }
  return 0;
}
