// A colour in the shape of the toolkit's colour record: the settings hold their colours
// in it and the drawing primitives take it. Only the low 8 bits of red, green and blue
// are used (0-255); `pixel` is carried for the toolkit's sake and never read by the core.
#pragma once

#include <cstdint>

namespace tarvex {

struct RgbColor {
  std::uint32_t pixel = 0;
  std::uint16_t red = 0;
  std::uint16_t green = 0;
  std::uint16_t blue = 0;
};

}  // namespace tarvex
