/*
 * Tests for the RGB drawing calls. Each test draws on a buffer made by buffer() and reads it back
 * through art(), which turns every pixel into one character per column and one string per row, so
 * the expected results can be written as small pictures; ink_count counts the '#' pixels. The
 * cases cover points, interpolated lines, rectangles, circles and 8x8 font text. They also cover
 * clipping at every edge and at the int limits, the per-row bytes that get_strline gives, and
 * buffer renewal.
 */
#include "raster/rgbdraw.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "raster/font8x8.h"

namespace tarvex {
namespace {

// kInk has red 255, so it reads as '#'; kPaper has blue 255, so it reads as 'o'.
const RgbColor kInk{0, 255, 0, 0};
const RgbColor kPaper{0, 0, 0, 255};

RGBI buffer(int w, int h) {
  RGBI b;
  b.renew(w, h);
  return b;
}

// The buffer as text, one string per row: '#' for ink, '.' for black, 'o' for paper.
std::vector<std::string> art(const RGBI& b) {
  std::vector<std::string> rows;
  for (int y = 0; y < b.height; ++y) {
    std::string row;
    for (int x = 0; x < b.width; ++x) {
      RgbColor c;
      get_rgbpoint(&b, &c, x, y);
      // Red is tested before blue, so a pixel with both at 255 reads as ink; anything else reads
      // as '.'.
      row.push_back(c.red == 255 ? '#' : c.blue == 255 ? 'o' : '.');
    }
    rows.push_back(row);
  }
  return rows;
}

int ink_count(const RGBI& b) {
  int n = 0;
  for (const std::string& row : art(b))
    for (char c : row) n += c == '#';
  return n;
}

TEST(RgbPoint, SetsLowBytesAndIgnoresOutside) {
  RGBI b = buffer(4, 3);
  // Only the low byte of each channel is kept: 0x1234 gives 0x34 and 0xFF56 gives 0x56.
  draw_rgbpoint(&b, RgbColor{0, 0x1234, 0xFF56, 0x0078}, 3, 2);
  RgbColor c;
  ASSERT_EQ(get_rgbpoint(&b, &c, 3, 2), 1);
  EXPECT_EQ(c.red, 0x34);
  EXPECT_EQ(c.green, 0x56);
  EXPECT_EQ(c.blue, 0x78);
  // rgbbuf is row-major with three bytes per pixel and red first: pixel (3,2) in a width-4 buffer
  // starts at 3*(2*4+3) = 33.
  EXPECT_EQ(b.rgbbuf[3 * (2 * 4 + 3)], 0x34);
  // Each pair lies one step past an edge, or at the int extremes; writing there changes nothing
  // and reading there returns 0.
  for (auto [x, y] : {std::pair{-1, 0}, {4, 0}, {0, -1}, {0, 3}, {INT_MIN, INT_MAX}}) {
    draw_rgbpoint(&b, kInk, x, y);
    EXPECT_EQ(get_rgbpoint(&b, &c, x, y), 0);
  }
  EXPECT_EQ(ink_count(b), 0);
  // A null buffer and one never renewed are both accepted, and nothing is drawn into them.
  draw_rgbpoint(nullptr, kInk, 0, 0);
  RGBI empty;
  draw_rgbpoint(&empty, kInk, 0, 0);
  EXPECT_EQ(get_rgbpoint(&empty, &c, 0, 0), 0);
}

TEST(RgbLine, PixelsOfTheInterpolatingLine) {
  struct Case {
    const char* what;
    int x1, y1, x2, y2;
    std::vector<std::string> want;
  };
  // Each case draws on a 5x3 buffer. The clipping cases show that a negative coordinate or one
  // above 100000 drops the whole line, while an end just past the buffer is only cut off.
  const Case cases[] = {
      {"x-major down", 0, 0, 4, 2, {"##...", "..##.", "....#"}},
      {"same, ends swapped", 4, 2, 0, 0, {"##...", "..##.", "....#"}},
      {"x-major up: rows are rounded down, not mirrored", 0, 2, 4, 0, {"...##", ".##..", "#...."}},
      {"y-major", 1, 0, 2, 2, {".#...", ".#...", "..#.."}},
      {"equal extents count as y-major", 0, 0, 2, 2, {"#....", ".#...", "..#.."}},
      {"single pixel", 3, 1, 3, 1, {".....", "...#.", "....."}},
      {"negative coordinate skips the whole line", -1, 1, 4, 1, {".....", ".....", "....."}},
      {"end beyond the buffer is clipped", 2, 1, 100, 1, {".....", "..###", "....."}},
      {"coordinate over 100000 skips the whole line", 0, 1, 100001, 1, {".....", ".....", "....."}},
      {"100000 itself is drawn", 0, 1, 100000, 1, {".....", "#####", "....."}},
  };
  for (const Case& c : cases) {
    RGBI b = buffer(5, 3);
    draw_rgbline(&b, kInk, c.x1, c.y1, c.x2, c.y2);
    EXPECT_EQ(art(b), c.want) << c.what;
  }
  // Both ends are drawn, so the run from x 0 to 10 covers 11 pixels.
  RGBI b = buffer(12, 6);
  draw_rgbline(&b, kInk, 0, 5, 10, 5);
  EXPECT_EQ(ink_count(b), 11);
  draw_rgbline(nullptr, kInk, 0, 0, 1, 1);
}

TEST(RgbRect, OutlineAndFill) {
  struct Case {
    const char* what;
    int x, y, w, h;
    bool fill;
    std::vector<std::string> want;
  };
  // A rectangle covers columns x..x+w-1 and rows y..y+h-1. For example -2,-1,4,3 spans columns
  // -2..1 and rows -1..1, so only its right side (column 1) and its bottom row (row 1) show. With
  // INT_MAX sizes from -1000 the fill must not overflow and still covers everything.
  const Case cases[] = {
      {"1x1 outline is one pixel", 2, 1, 1, 1, false, {"......", "..#...", "......", "......"}},
      {"outline", 1, 0, 4, 3, false, {".####.", ".#..#.", ".####.", "......"}},
      {"filled", 1, 1, 3, 2, true, {"......", ".###..", ".###..", "......"}},
      {"zero width draws nothing", 1, 1, 0, 2, false, {"......", "......", "......", "......"}},
      {"negative height draws nothing", 1, 1, 2, -2, true, {"......", "......", "......", "......"}},
      {"over the left and top edges", -2, -1, 4, 3, false, {".#....", "##....", "......", "......"}},
      {"over the right and bottom edges", 4, 2, 5, 5, false, {"......", "......", "....##", "....#."}},
      {"larger than the buffer, filled", -1000, -1000, INT_MAX, INT_MAX, true,
       {"######", "######", "######", "######"}},
  };
  for (const Case& c : cases) {
    RGBI b = buffer(6, 4);
    draw_rgbrect(&b, kInk, c.x, c.y, c.w, c.h, c.fill);
    EXPECT_EQ(art(b), c.want) << c.what;
  }
}

TEST(RgbCircle, OutlineAndDisc) {
  RGBI b = buffer(9, 9);
  // Neither the disc nor the outline of radius 1 leaves any pixel set.
  draw_rgbcircle(&b, kInk, 4, 4, 1, true);
  draw_rgbcircle(&b, kInk, 4, 4, 1, false);
  EXPECT_EQ(ink_count(b), 0) << "radius 1 draws nothing";

  // Radius 3 draws rows y-2 .. y+2; the ends are truncated toward zero, so the
  // right side of the middle rows reaches one column less far than it would rounded.
  draw_rgbcircle(&b, kInk, 4, 4, 3, true);
  EXPECT_EQ(art(b), (std::vector<std::string>{
                        ".........",
                        ".........",
                        "....#....",
                        "..####...",
                        "..#####..",
                        "..####...",
                        "....#....",
                        ".........",
                        ".........",
                    }));
  // The outline joins the row ends with interpolated lines whose rows are rounded
  // down, so the top and bottom are not mirror images.
  b = buffer(9, 9);
  draw_rgbcircle(&b, kInk, 4, 4, 4, false);
  EXPECT_EQ(art(b), (std::vector<std::string>{
                        ".........",
                        "..####...",
                        ".#....#..",
                        ".#....#..",
                        ".#.....#.",
                        ".#....#..",
                        ".###.##..",
                        "....#....",
                        ".........",
                    }));
}

TEST(RgbString, GlyphBitsOnlyAndTransparentElsewhere) {
  RGBI b = buffer(17, 9);
  // Painting paper first means any pixel the text leaves alone reads 'o', which shows the glyph
  // background is not drawn.
  draw_rgbrect(&b, kPaper, 0, 0, 17, 9, true);
  draw_rgbstring(&b, kInk, 0, 0, "A");
  const Glyph& a = font8x8_glyph('A');
  const auto rows = art(b);
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 17; ++x) {
      // Glyph rows are bytes with 0x80 as the leftmost column, so column x tests bit 0x80 >> x,
      // and only inside the 8x8 cell.
      const bool set = y < 8 && x < 8 && (a[y] & (0x80 >> x));
      EXPECT_EQ(rows[y][x], set ? '#' : 'o') << x << "," << y;
    }
}

TEST(RgbString, OutOfRangeBytesDrawQuestionMarkAndDelEnds) {
  auto draw = [](std::string_view s) {
    RGBI b = buffer(40, 8);
    draw_rgbstring(&b, kInk, 0, 0, s);
    return art(b);
  };
  EXPECT_EQ(draw("\xC8\x0A?"), draw("???"));
  EXPECT_EQ(draw("AB\x7F" "CD"), draw("AB"));
  EXPECT_EQ(draw(std::string_view("AB\0CD", 5)), draw("AB"));
}

// A shape hanging over any edge of a small buffer must give exactly the part of the
// same shape drawn whole inside a large one.
TEST(RgbClipping, EveryEdgeMatchesTheUnclippedDrawing) {
  // A shape drawn at (x,y) in the 10x10 buffer must match rows and columns 20..29 of the same
  // shape drawn at (x+20,y+20) in the 50x50 one. The offsets put shapes fully off, across an edge,
  // and fully inside.
  constexpr int kSmall = 10, kOff = 20, kLarge = 50;
  using Draw = void (*)(RGBI*, int, int);
  const std::pair<const char*, Draw> shapes[] = {
      {"rect outline", [](RGBI* b, int x, int y) { draw_rgbrect(b, kInk, x, y, 7, 5, false); }},
      {"rect filled", [](RGBI* b, int x, int y) { draw_rgbrect(b, kInk, x, y, 7, 5, true); }},
      {"circle outline", [](RGBI* b, int x, int y) { draw_rgbcircle(b, kInk, x, y, 6, false); }},
      {"circle filled", [](RGBI* b, int x, int y) { draw_rgbcircle(b, kInk, x, y, 6, true); }},
      {"text", [](RGBI* b, int x, int y) { draw_rgbstring(b, kInk, x, y, "Wg@"); }},
  };
  for (const auto& [name, draw] : shapes) {
    for (int x : {-12, -5, -1, 0, 3, 6, 9, 10}) {
      for (int y : {-9, -4, -1, 0, 4, 8, 9, 10}) {
        RGBI small = buffer(kSmall, kSmall);
        RGBI large = buffer(kLarge, kLarge);
        draw(&small, x, y);
        draw(&large, x + kOff, y + kOff);
        std::vector<std::string> want;
        for (int r = 0; r < kSmall; ++r) want.push_back(art(large)[r + kOff].substr(kOff, kSmall));
        ASSERT_EQ(art(small), want) << name << " at " << x << "," << y;
      }
    }
  }
}

TEST(RgbClipping, FarAwayShapesFinishAndDrawNothingWrong) {
  RGBI b = buffer(8, 8);
  // For buffer b only finishing is checked; no pixel count is asserted.
  draw_rgbcircle(&b, kInk, INT_MIN, INT_MIN, INT_MAX, false);
  draw_rgbcircle(&b, kInk, INT_MAX, 4, INT_MAX, true);
  draw_rgbrect(&b, kInk, INT_MAX, INT_MAX, INT_MAX, INT_MAX, true);
  draw_rgbstring(&b, kInk, INT_MAX - 3, 0, "AAAA");
  draw_rgbstring(&b, kInk, INT_MIN, INT_MIN, "AAAA");
  // A disc whose centre lies far left still covers the buffer where its right side runs.
  RGBI d = buffer(8, 8);
  // On row 4 the right end is at -1000000 + 1000010 = 10, and on the other rows it falls only
  // slightly short of that, so all 8x8 = 64 pixels are inside.
  draw_rgbcircle(&d, kInk, -1000000, 4, 1000010, true);
  EXPECT_EQ(ink_count(d), 64);
  SUCCEED();
}

TEST(StrLine, RowBytesAndLimits) {
  // Filling with 7 makes it visible that written bytes were replaced.
  std::vector<std::uint8_t> l(24, 7);
  EXPECT_EQ(get_strline("A", 4, l), 1);  // row 4 of "A" is 0xFE
  // One byte per glyph bit, 255 for set and 0 for clear: 0xFE gives seven 255s and then a 0.
  EXPECT_EQ(std::vector<std::uint8_t>(l.begin(), l.begin() + 8),
            (std::vector<std::uint8_t>{255, 255, 255, 255, 255, 255, 255, 0}));
  // 20 bytes hold two whole 8-byte characters; the return value counts the characters written.
  EXPECT_EQ(get_strline("ABCD", 0, std::span(l).first(20)), 2) << "a third character would not fit";
  // 0x7F ends the string, so only "A" is counted.
  EXPECT_EQ(get_strline("A\x7F" "B", 0, l), 1);
  l[0] = 9;
  // An empty string returns 0 but still clears the first byte.
  EXPECT_EQ(get_strline("", 0, l), 0);
  EXPECT_EQ(l[0], 0);
  EXPECT_EQ(get_strline("A", 8, l), 1);
  // Row 8 is past the glyph's eight rows.
  EXPECT_EQ(l[0] | l[3], 0) << "a row outside the glyph reads as clear";
  EXPECT_EQ(get_strline("A", 0, std::span<std::uint8_t>()), 0);
}

TEST(RgbBuffer, RenewMakesABlackBufferOfTheSize) {
  RGBI b;
  b.renew(5, 4);
  // 5 * 4 pixels * 3 bytes = 60.
  EXPECT_EQ(b.bufsize(), 60);
  draw_rgbrect(&b, kInk, 0, 0, 5, 4, true);
  // Renewing at the same size clears the filled ink again.
  b.renew(5, 4);
  EXPECT_EQ(ink_count(b), 0);
  // A negative width leaves a buffer of size 0.
  b.renew(-3, 4);
  EXPECT_EQ(b.bufsize(), 0);
}

}  // namespace
}  // namespace tarvex
