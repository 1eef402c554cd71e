// Any bytes as the world-map file, through the JPEG path (libjpeg with our error exit
// and limits) and the rendering into a small canvas. A JPEG that libjpeg rejects must
// leave the canvas black, release everything and return. The limits are lowered here
// so that a header declaring a huge picture is refused quickly.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "map/map_image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const int fd = memfd_create("jpeg_fuzz", 0);
  if (fd < 0) return 0;
  if (size && write(fd, data, size) != static_cast<ssize_t>(size)) {
    close(fd);
    return 0;
  }
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  tarvex::MapView view;
  view.ppl = 0.2f;
  view.zoom_x = view.zoom_y = 2;
  view.origin_x = 90;
  view.origin_y = 45;
  tarvex::RGBI canvas;
  canvas.renew(72, 36);
  tarvex::MapRenderHooks hooks;
  hooks.jpeg_limits.max_pixels = 4u << 20;
  hooks.jpeg_limits.max_library_memory = 64u << 20;
  tarvex::render_background(path, view, canvas, tarvex::null_sink(), hooks);
  close(fd);
  return 0;
}
