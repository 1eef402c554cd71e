// Feeds any bytes to the OMM XML reader as an element file, through the same path a
// file takes at start-up, and walks the tree the way the mapping does.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string_view>

#include "elements/keplerfile.h"
#include "elements/omm_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;  // fmemopen refuses an empty buffer; an empty file is tested elsewhere
  std::unique_ptr<std::FILE, tarvex::FileCloser> f(
      fmemopen(const_cast<std::uint8_t*>(data), size, "r"));
  if (!f) return 0;
  tarvex::SatList list;
  tarvex::read_sets(f.get(), "*", list, tarvex::SetFormat::Omm, 1704110400, nullptr);

  // The tree itself: every search from every node stays inside it.
  const tarvex::XmlTree t = tarvex::xml_parse(f.get(), nullptr);
  for (const tarvex::XmlNode& n : t.nodes) {
    if (&n - t.nodes.data() > 64) break;
    (void)tarvex::xml_find(t, &n, "segment");
    (void)tarvex::xml_child(t, &n, "data");
  }
  return 0;
}
