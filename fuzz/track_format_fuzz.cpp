// The track format comes from the preference file: any text must expand without a
// read or write outside a buffer and within the line capacity.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "predict/track.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The first byte splits the input into a name and a format.
  if (size == 0) return 0;
  const std::size_t cut = data[0] % (size);
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::string_view name = rest.substr(0, cut);
  const std::string_view format = rest.substr(std::min(cut, rest.size()));
  tarvex::TrackSample s;
  s.tm.year = 126;
  s.tm.mday = 1;
  s.look.elev = 0.5f;
  s.look.range_m = 1e6;
  const std::string line = tarvex::format_track(format, name, s);
  if (line.size() >= format.size() + name.size() + 100) std::abort();
  return 0;
}
