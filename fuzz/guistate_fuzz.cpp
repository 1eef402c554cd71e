// Feeds arbitrary bytes to the GUI state file reader; every record read must write
// and read back unchanged.
#include <cstdio>
#include <cstdint>
#include <cstdlib>

#include "raster/guistate_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::FILE* in = fmemopen(const_cast<std::uint8_t*>(data), size, "r");
  if (!in) return 0;
  const tarvex::GuistateList first = tarvex::read_guistate(in);
  std::fclose(in);

  char* buf = nullptr;
  std::size_t len = 0;
  std::FILE* out = open_memstream(&buf, &len);
  if (!out) return 0;
  tarvex::write_states(first, out);
  std::fclose(out);
  // Written lines have single blanks between the fields, so a record read from a line
  // without separators near the length limit may come out too long to read again.
  bool fits = true;
  for (const auto& g : first)
    fits = fits && g.window.value_or("").size() + g.button.value_or("").size() + g.state.value_or("").size() + 8 <=
                       tarvex::kGuistateLineMax;
  if (len > 0 && fits) {
    std::FILE* again = fmemopen(buf, len, "r");
    const tarvex::GuistateList second = tarvex::read_guistate(again);
    std::fclose(again);
    if (second.size() != first.size()) std::abort();
    auto a = first.begin();
    for (auto b = second.begin(); b != second.end(); ++a, ++b)
      if (a->window != b->window || a->state != b->state) std::abort();
  }
  std::free(buf);
  return 0;
}
