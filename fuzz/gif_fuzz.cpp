// Any bytes as the world-map file, through the GIF decoder: the decoder alone for every
// declared row, then the whole rendering into a small canvas as the window does it.
// Truncated data, wrong code sizes, huge declared sizes and codes beyond the table
// must neither crash, hang, allocate without bound nor write outside a buffer.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "map/map_image.h"
#include "orbit/records.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const int fd = memfd_create("gif_fuzz", 0);
  if (fd < 0) return 0;
  if (size && write(fd, data, size) != static_cast<ssize_t>(size)) {
    close(fd);
    return 0;
  }
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  {
    std::unique_ptr<std::FILE, tarvex::FileCloser> f(std::fopen(path.c_str(), "rb"));
    tarvex::GifDecoder d;
    if (f && d.open(f.get(), tarvex::null_sink()) == 0) {
      d.decode_row(d.height() - 1);
      if (d.line().size() != static_cast<std::size_t>(d.width())) __builtin_trap();
    }
  }
  tarvex::MapView view;
  view.ppl = 0.2f;
  tarvex::RGBI canvas;
  canvas.renew(72, 36);
  tarvex::render_background(path, view, canvas, tarvex::null_sink());
  close(fd);
  return 0;
}
