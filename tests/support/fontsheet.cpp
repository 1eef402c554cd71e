/*
 * Draws the font sheet: sizes the image from the glyph count and the sheet constants, fills it
 * with the ground colour, then draws the glyphs in consecutive runs of kSheetPerLine characters,
 * one run per line.
 */
#include "support/fontsheet.h"

#include <string>

#include "raster/font8x8.h"

namespace tarvex::testing {

void render_fontsheet(RGBI& sheet) {
  // Rounds up, so a last partial run still gets its own line.
  const int lines = (kFontGlyphCount + kSheetPerLine - 1) / kSheetPerLine;
  sheet.renew(2 * kSheetMargin + kSheetPerLine * kFontCellWidth,
              2 * kSheetMargin + lines * kSheetLineHeight - (kSheetLineHeight - kFontRows));
  const RgbColor ground{0, 24, 32, 56};
  const RgbColor ink{0, 255, 255, 255};
  draw_rgbrect(&sheet, ground, 0, 0, sheet.width, sheet.height, true);
  for (int line = 0; line < lines; ++line) {
    std::string text;
    for (int k = line * kSheetPerLine; k < (line + 1) * kSheetPerLine && k < kFontGlyphCount; ++k)
      text.push_back(static_cast<char>(kFontFirstChar + k));
    draw_rgbstring(&sheet, ink, kSheetMargin, kSheetMargin + line * kSheetLineHeight, text);
  }
}

}  // namespace tarvex::testing
