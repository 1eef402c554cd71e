// The font sheet: every glyph of the built-in font drawn with draw_rgbstring, 16
// characters to a line, white on a dark ground. tools/fontsheet writes it as the
// golden image tests/data/font8x8.png; the font test draws it again and compares.
#pragma once

#include "raster/rgbdraw.h"

namespace tarvex::testing {

inline constexpr int kSheetMargin = 4;
inline constexpr int kSheetPerLine = 16;
inline constexpr int kSheetLineHeight = 10;

// Makes `sheet` the size of the font sheet and draws it.
void render_fontsheet(RGBI& sheet);

}  // namespace tarvex::testing
