// Feeds any bytes to the check a downloaded reply passes before it may replace an
// element file, as a reply for a two-line slot and for an XML slot. A reply the check
// takes must be one the readers read as many sets as the check counted.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "elements/download.h"
#include "elements/keplerfile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const int kind : {'t', 'x'}) {
    const tarvex::ElementReplyCheck c = tarvex::check_element_reply(text, kind);
    if (c.ok != c.why.empty() || (c.ok && c.sets < 1)) std::abort();
    if (!c.ok || size == 0) continue;
    std::unique_ptr<std::FILE, tarvex::FileCloser> f(fmemopen(const_cast<std::uint8_t*>(data), size, "r"));
    if (!f) continue;
    tarvex::SatList list;
    tarvex::read_sets(f.get(), "*", list, kind == 'x' ? tarvex::SetFormat::Omm : tarvex::SetFormat::Tle, 1704110400,
                      nullptr);
    if (static_cast<long>(list.size()) != c.sets) std::abort();
  }
  return 0;
}
