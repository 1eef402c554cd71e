// Lines from rotctld clients and a daemon's dump_state answer are untrusted: any bytes
// must give an answer built of the server's own texts, or a range of finite angles, and
// any angle a position text within its buffer.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "prefs/settings.h"
#include "rotor/link.h"
#include "rotor/rotctld_client.h"
#include "rotor/rotctld_server.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 3) {
    case 0: {
      // No controller link: every command that needs one answers without I/O.
      static tarvex::Settings s;
      static tarvex::LineLink link;
      static tarvex::RotctldServer server(link, s, tarvex::null_sink(), "fuzz");
      s.highpass_flip = (data[0] & 0x10) != 0;
      bool quit = false;
      const std::string answer = server.handle_line(text, quit);
      if (answer.size() > 4096) __builtin_trap();
      break;
    }
    case 1: {
      const tarvex::RotctldRange r = tarvex::parse_rotctld_dump_state(text);
      if (r.known && !(std::isfinite(r.min_az) && std::isfinite(r.max_az) && r.min_az < r.max_az &&
                       std::isfinite(r.min_el) && std::isfinite(r.max_el) && r.min_el < r.max_el))
        __builtin_trap();
      break;
    }
    default: {
      double v[6] = {};
      std::memcpy(v, text.data(), std::min(text.size(), sizeof v));
      tarvex::RotctldRange r{(data[0] & 0x10) != 0, v[2], v[3], v[4], v[5]};
      const auto [az, el] = tarvex::rotctld_pointing(v[0], v[1], r);
      std::string out;
      tarvex::format_rotctld_pos(out, az, el);
      if (out.empty() || out.back() != '\n' || out.compare(0, 2, "P ") != 0) __builtin_trap();
      break;
    }
  }
  return 0;
}
