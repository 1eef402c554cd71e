// Feeds any bytes to the two-line reader as an element file, through the same path a
// file takes at start-up: every set found becomes a satellite (element initialisation,
// weather table) and the name patterns are applied.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "elements/keplerfile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;  // fmemopen refuses an empty buffer; an empty file is tested elsewhere
  std::unique_ptr<std::FILE, tarvex::FileCloser> f(
      fmemopen(const_cast<std::uint8_t*>(data), size, "r"));
  if (!f) return 0;
  tarvex::SatList list;
  tarvex::read_sets(f.get(), "*;N?AA*;*1*9", list, tarvex::SetFormat::Tle, 1704110400);
  return 0;
}
