// The built-in 8x8 bitmap font of the RGB drawing: one glyph per printable ASCII
// character (32 " " to 126 "~"), 8 rows top to bottom, one byte per row, the most
// significant bit the leftmost pixel. A bold style, 7 pixels wide with two-pixel
// strokes; the rightmost bit is never set (it is the gap between characters) and row 7
// is the descender row.
#pragma once

#include <array>
#include <cstdint>

namespace tarvex {

inline constexpr int kFontFirstChar = 32;
inline constexpr int kFontGlyphCount = 95;
inline constexpr int kFontRows = 8;
inline constexpr int kFontCellWidth = 8;  // pixels from one character to the next
inline constexpr int kFontInkWidth = 7;   // columns a glyph may set

using Glyph = std::array<std::uint8_t, kFontRows>;

// The glyph table, glyph k for character 32 + k.
const std::array<Glyph, kFontGlyphCount>& font8x8_table();

// The glyph of byte c; bytes outside 32-126 get the glyph of "?".
const Glyph& font8x8_glyph(unsigned char c);

}  // namespace tarvex
