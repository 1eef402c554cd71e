// Software drawing into a canvas's 24-bit RGB buffer: points, lines, rectangles,
// circles and text in the built-in 8x8 font. The map and the other graphic views are
// drawn here in memory and copied to the screen by the canvas layer (canvas.h), which
// is the only part that knows GDK; this header and its code build without any GUI
// library so that the map drawing and the tests can use them without a display.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "platform/rgb_color.h"

namespace tarvex {

// The drawing buffer of one canvas. `rgbbuf` holds `height` rows of `width` pixels,
// 3 bytes each (red, green, blue), top row first, no row padding.
struct RGBI {
  std::vector<std::uint8_t> rgbbuf;
  int width = 0;   // pixels
  int height = 0;  // pixels
  // The indexed palette made by Create_RGBPalette; the canvas layer owns what is
  // behind the handle (a GDK RGB colour map) and frees it with its deleter.
  std::shared_ptr<void> rgb_cmap;
  int size = 0;                // entries in rgb_cmap
  bool enable_update = false;  // application flag; nothing here acts on it

  // Size of the buffer in bytes (3 x width x height once renewed).
  long bufsize() const { return static_cast<long>(rgbbuf.size()); }

  // Makes a zeroed (black) buffer of the given size; negative sizes count as 0.
  void renew(int w, int h);

  // True when (x, y) is a pixel of the buffer.
  bool inside(long long x, long long y) const {
    return x >= 0 && y >= 0 && x < width && y < height &&
           static_cast<std::size_t>(3 * (y * width + x) + 2) < rgbbuf.size();
  }
};

// Lines with a coordinate above this are skipped whole: such values only come from
// projections that ran away, and clipping them would cost a long walk for nothing.
inline constexpr int kLineCoordLimit = 100000;

// Sets one pixel; nothing outside the buffer or without one.
void draw_rgbpoint(RGBI* rgbi, const RgbColor& clr, int x, int y);

// Reads one pixel into clr's red, green and blue (0-255); 1, or 0 outside the buffer.
int get_rgbpoint(const RGBI* rgbi, RgbColor* clr, int x, int y);

// Line from (x1, y1) to (x2, y2), both ends included, one pixel per step along the
// longer axis. Skipped whole when a coordinate is negative or above kLineCoordLimit;
// otherwise clipped per pixel.
void draw_rgbline(RGBI* rgbi, const RgbColor& clr, int x1, int y1, int x2, int y2);

// Rectangle of w x h pixels with its top left corner at (x, y): outline or filled.
// Clipped per pixel; nothing for w or h below 1.
void draw_rgbrect(RGBI* rgbi, const RgbColor& clr, int x, int y, int w, int h, bool fill);

// Circle of radius r (the drawn radius is r - 1) around (x, y): outline or disc.
// Clipped per pixel; nothing for r below 2.
void draw_rgbcircle(RGBI* rgbi, const RgbColor& clr, int x, int y, int r, bool fill);

// Text in 8-pixel cells from (x, y) (top left of the first cell). Set glyph bits are
// drawn, clear ones leave the picture as it is. The text ends at a zero byte or at
// byte 127; other bytes outside 32-126 are drawn as "?".
void draw_rgbstring(RGBI* rgbi, const RgbColor& clr, int x, int y, std::string_view s);

// Row y (0-7) of the glyphs of s into l: 8 bytes per character, 255 for a set pixel and
// 0 for a clear one. Stops at a zero byte, at byte 127, or before a character that
// would not fit. l[0] is 0 when nothing was written. Returns the characters written.
int get_strline(std::string_view s, int y, std::span<std::uint8_t> l);

}  // namespace tarvex
