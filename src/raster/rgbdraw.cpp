// The drawing primitives of the RGB canvas buffer. Everything is clipped to the buffer
// here, so callers may draw symbols that hang over an edge of the map. Arithmetic runs
// in 64 bits: coordinates come from projections and may be far outside the picture.
#include "raster/rgbdraw.h"

#include <algorithm>
#include <cmath>

#include "raster/font8x8.h"

namespace tarvex {
namespace {

using i64 = long long;

// Floor of a / b for b > 0 (C++ division truncates toward zero).
i64 floor_div(i64 a, i64 b) {
  i64 q = a / b;
  if ((a % b) != 0 && (a < 0)) --q;
  return q;
}

void put(RGBI& rgbi, const RgbColor& clr, i64 x, i64 y) {
  if (!rgbi.inside(x, y)) return;
  std::uint8_t* p = rgbi.rgbbuf.data() + 3 * (y * rgbi.width + x);
  p[0] = static_cast<std::uint8_t>(clr.red);
  p[1] = static_cast<std::uint8_t>(clr.green);
  p[2] = static_cast<std::uint8_t>(clr.blue);
}

// A row of pixels from xa to xb (either order), clipped.
void hspan(RGBI& rgbi, const RgbColor& clr, i64 xa, i64 xb, i64 y) {
  if (y < 0 || y >= rgbi.height) return;
  if (xa > xb) std::swap(xa, xb);
  xa = std::max<i64>(xa, 0);
  xb = std::min<i64>(xb, i64{rgbi.width} - 1);
  for (i64 x = xa; x <= xb; ++x) put(rgbi, clr, x, y);
}

// A column of pixels from ya to yb (either order), clipped.
void vspan(RGBI& rgbi, const RgbColor& clr, i64 x, i64 ya, i64 yb) {
  if (x < 0 || x >= rgbi.width) return;
  if (ya > yb) std::swap(ya, yb);
  ya = std::max<i64>(ya, 0);
  yb = std::min<i64>(yb, i64{rgbi.height} - 1);
  for (i64 y = ya; y <= yb; ++y) put(rgbi, clr, x, y);
}

// The interpolating line, plotted only where it crosses the buffer. The minor
// coordinate of each step is the exact value rounded down, so the result does not
// depend on floating-point rounding.
void plot_line(RGBI& rgbi, const RgbColor& clr, i64 x1, i64 y1, i64 x2, i64 y2) {
  const i64 dx = x2 - x1;
  const i64 dy = y2 - y1;
  if ((dy < 0 ? -dy : dy) < (dx < 0 ? -dx : dx)) {
    if (x1 > x2) {
      std::swap(x1, x2);
      std::swap(y1, y2);
    }
    const i64 lo = std::max<i64>(x1, 0);
    const i64 hi = std::min<i64>(x2, i64{rgbi.width} - 1);
    for (i64 x = lo; x <= hi; ++x) put(rgbi, clr, x, y1 + floor_div((x - x1) * (y2 - y1), x2 - x1));
  } else {
    if (y1 > y2) {
      std::swap(x1, x2);
      std::swap(y1, y2);
    }
    if (y1 == y2) {
      put(rgbi, clr, x2, y2);
      return;
    }
    const i64 lo = std::max<i64>(y1, 0);
    const i64 hi = std::min<i64>(y2, i64{rgbi.height} - 1);
    for (i64 y = lo; y <= hi; ++y) put(rgbi, clr, x1 + floor_div((y - y1) * (x2 - x1), y2 - y1), y);
  }
}

// The pixel column of a float position: rounded down (the same as truncation for the
// visible, non-negative part, and no spurious column 0 for a circle hanging over the
// left edge), and defined for values beyond the integer range.
i64 floor_to_i64(float v) {
  constexpr float kLimit = 4.0e18f;
  if (!(v > -kLimit)) return static_cast<i64>(-kLimit);
  if (v > kLimit) return static_cast<i64>(kLimit);
  return static_cast<i64>(std::floor(v));
}

}  // namespace

void RGBI::renew(int w, int h) {
  width = std::max(w, 0);
  height = std::max(h, 0);
  rgbbuf.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3, 0);
}

void draw_rgbpoint(RGBI* rgbi, const RgbColor& clr, int x, int y) {
  if (rgbi) put(*rgbi, clr, x, y);
}

int get_rgbpoint(const RGBI* rgbi, RgbColor* clr, int x, int y) {
  if (!rgbi || !clr || !rgbi->inside(x, y)) return 0;
  const std::uint8_t* p = rgbi->rgbbuf.data() + 3 * (static_cast<i64>(y) * rgbi->width + x);
  clr->red = p[0];
  clr->green = p[1];
  clr->blue = p[2];
  return 1;
}

void draw_rgbline(RGBI* rgbi, const RgbColor& clr, int x1, int y1, int x2, int y2) {
  if (!rgbi) return;
  for (int c : {x1, y1, x2, y2}) {
    if (c < 0 || c > kLineCoordLimit) return;
  }
  plot_line(*rgbi, clr, x1, y1, x2, y2);
}

void draw_rgbrect(RGBI* rgbi, const RgbColor& clr, int x, int y, int w, int h, bool fill) {
  if (!rgbi || w < 1 || h < 1) return;
  const i64 xr = i64{x} + w - 1;
  const i64 yb = i64{y} + h - 1;
  if (fill) {
    const i64 top = std::max<i64>(y, 0);
    const i64 bottom = std::min<i64>(yb, i64{rgbi->height} - 1);
    for (i64 row = top; row <= bottom; ++row) hspan(*rgbi, clr, x, xr, row);
    return;
  }
  hspan(*rgbi, clr, x, xr, y);
  vspan(*rgbi, clr, xr, y, yb);
  hspan(*rgbi, clr, x, xr, yb);
  vspan(*rgbi, clr, x, y, yb);
}

void draw_rgbcircle(RGBI* rgbi, const RgbColor& clr, int x, int y, int r, bool fill) {
  if (!rgbi || r < 2) return;
  const i64 rp = i64{r} - 1;
  // Left and right ends of row i. Kept in single precision on purpose: the rounding
  // of float hides the tiny sine at the poles, so both ends of the top and bottom
  // rows land on the centre column.
  auto ends = [&](i64 i, i64& left, i64& right) {
    const float s = static_cast<float>(std::sin(std::acos(static_cast<double>(i - y) / static_cast<double>(rp))));
    const float half = static_cast<float>(rp) * s;
    left = floor_to_i64(static_cast<float>(x) - half);
    right = floor_to_i64(static_cast<float>(x) + half);
  };
  const i64 first = i64{y} - rp;
  const i64 last = i64{y} + rp;
  if (fill) {
    const i64 top = std::max<i64>(first, 0);
    const i64 bottom = std::min<i64>(last, i64{rgbi->height} - 1);
    for (i64 i = top; i <= bottom; ++i) {
      i64 l = 0, rr = 0;
      ends(i, l, rr);
      hspan(*rgbi, clr, l, rr, i);
    }
    return;
  }
  // Outline: each row is joined to the row above at both ends. A segment between rows
  // i - 1 and i touches only those rows, so rows beyond the buffer need no walk.
  const i64 start = std::max<i64>(first + 1, 0);
  const i64 stop = std::min<i64>(last, i64{rgbi->height});
  if (start > stop) return;
  i64 pl = 0, pr = 0;
  ends(start - 1, pl, pr);
  for (i64 i = start; i <= stop; ++i) {
    i64 l = 0, rr = 0;
    ends(i, l, rr);
    plot_line(*rgbi, clr, pl, i - 1, l, i);
    plot_line(*rgbi, clr, pr, i - 1, rr, i);
    pl = l;
    pr = rr;
  }
}

void draw_rgbstring(RGBI* rgbi, const RgbColor& clr, int x, int y, std::string_view s) {
  if (!rgbi) return;
  i64 cx = x;
  for (const char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == 0 || c == 127) break;
    if (cx >= rgbi->width) break;  // every later cell lies further right
    const Glyph& g = font8x8_glyph(c);
    for (int row = 0; row < kFontRows; ++row) {
      const i64 py = i64{y} + row;
      if (py < 0 || py >= rgbi->height) continue;
      for (int col = 0; col < kFontInkWidth; ++col) {
        if (g[row] & (0x80u >> col)) put(*rgbi, clr, cx + col, py);
      }
    }
    cx += kFontCellWidth;
  }
}

int get_strline(std::string_view s, int y, std::span<std::uint8_t> l) {
  if (l.empty()) return 0;
  l[0] = 0;
  int count = 0;
  std::size_t pos = 0;
  for (const char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == 0 || c == 127) break;
    if (pos + kFontCellWidth > l.size()) break;
    // A row number outside the glyph gives a clear row rather than a read past it.
    const std::uint8_t bits = (y >= 0 && y < kFontRows) ? font8x8_glyph(c)[y] : 0;
    for (int col = 0; col < kFontCellWidth; ++col) l[pos++] = (bits & (0x80u >> col)) ? 255 : 0;
    ++count;
  }
  return count;
}

}  // namespace tarvex
