/*
 * Checks the 8x8 font table in four ways. A few glyphs are pinned to exact row bytes, and every
 * glyph's rows are checked for the reserved low bit and for ink. Bytes outside the printable range
 * must fall back to the question mark glyph. A freshly rendered sheet is compared pixel by pixel
 * with a stored PNG, and the last test covers the stored-PNG encoder and decoder that comparison
 * relies on.
 */
#include "raster/font8x8.h"

#include <gtest/gtest.h>

#include <string>

#include "support/fontsheet.h"
#include "support/png_stored.h"

namespace tarvex {
namespace {

TEST(Font8x8, GlyphsFixedByTheirShape) {
  struct Row {
    char c;
    Glyph g;
  };
  const Row rows[] = {
      {'A', {0x38, 0x6C, 0xC6, 0xC6, 0xFE, 0xC6, 0xC6, 0x00}},
      {'0', {0x7C, 0xC6, 0xC6, 0xC6, 0xC6, 0xC6, 0x7C, 0x00}},
      {'?', {0x78, 0xCC, 0x0C, 0x18, 0x30, 0x00, 0x30, 0x00}},
      {'g', {0x00, 0x00, 0x7E, 0xC6, 0xCE, 0x76, 0x06, 0x7C}},
      {' ', {0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Row& r : rows) EXPECT_EQ(font8x8_glyph(static_cast<unsigned char>(r.c)), r.g) << r.c;
}

TEST(Font8x8, EveryGlyphKeepsTheGapColumnAndAllButSpaceHaveInk) {
  const auto& table = font8x8_table();
  // Table index k holds the glyph of character kFontFirstChar + k, which is how the failure
  // messages name it.
  for (int k = 0; k < kFontGlyphCount; ++k) {
    int ink = 0;
    for (std::uint8_t row : table[k]) {
      // The lowest bit of every row byte must stay clear in every glyph, so that column is never
      // inked.
      EXPECT_EQ(row & 1, 0) << "glyph of '" << static_cast<char>(kFontFirstChar + k) << "' uses the gap column";
      ink += row != 0;
    }
    // Only the first table entry may be entirely blank; every other glyph needs at least one
    // nonzero row.
    if (k != 0) {
      EXPECT_GT(ink, 0) << "glyph of '" << static_cast<char>(kFontFirstChar + k) << "' is empty";
    }
  }
}

TEST(Font8x8, BytesOutsidePrintableRangeGetQuestionMark) {
  const Glyph& q = font8x8_glyph('?');
  // Control bytes, 127 and every byte above it all map to the same glyph as '?'.
  for (int c : {0, 10, 31, 127, 128, 200, 255}) EXPECT_EQ(font8x8_glyph(static_cast<unsigned char>(c)), q) << c;
  // '~' sits just below 127, so it must keep its own glyph, which pins where the fallback begins.
  EXPECT_NE(font8x8_glyph('~'), q);
}

// The sheet drawn now must match the golden image pixel for pixel. After a deliberate
// glyph change, regenerate it with build/bin/fontsheet tests/data/font8x8.png and look
// at it before committing.
TEST(Font8x8, SheetMatchesGoldenImage) {
  const std::string path = std::string(TARVEX_TEST_DATA) + "/font8x8.png";
  const auto bytes = testing::read_file(path);
  ASSERT_TRUE(bytes) << "cannot read " << path;
  std::string error;
  const auto golden = testing::decode_png_stored(*bytes, &error);
  ASSERT_TRUE(golden) << path << ": " << error;

  RGBI sheet;
  testing::render_fontsheet(sheet);
  ASSERT_EQ(golden->width, sheet.width);
  ASSERT_EQ(golden->height, sheet.height);
  int mismatches = 0;
  for (int y = 0; y < sheet.height; ++y) {
    for (int x = 0; x < sheet.width; ++x) {
      // Byte offset of pixel (x, y) in a row-major buffer of 3 bytes per pixel: with width 100,
      // pixel (2, 1) starts at 3 * (100 + 2) = 306.
      const std::size_t i = 3 * (static_cast<std::size_t>(y) * sheet.width + x);
      if (std::equal(sheet.rgbbuf.begin() + i, sheet.rgbbuf.begin() + i + 3, golden->rgb.begin() + i)) continue;
      // Every differing pixel is counted, but only the first five are reported, so the log stays
      // short.
      if (++mismatches > 5) continue;
      // Maps the pixel back to its glyph by removing the sheet margin and dividing by line height
      // and cell width; line * kSheetPerLine + col is the glyph index.
      const int line = (y - testing::kSheetMargin) / testing::kSheetLineHeight;
      const int col = (x - testing::kSheetMargin) / kFontCellWidth;
      ADD_FAILURE() << "pixel (" << x << ", " << y << ") differs, glyph of '"
                    << static_cast<char>(kFontFirstChar + line * testing::kSheetPerLine + col) << "'";
    }
  }
  EXPECT_EQ(mismatches, 0);
}

TEST(PngStored, RoundTripAndDamageRefused) {
  testing::RgbImage img;
  img.width = 300;  // rows of 901 bytes: the data spans several stored blocks
  img.height = 90;
  for (int i = 0; i < img.width * img.height * 3; ++i) img.rgb.push_back(static_cast<std::uint8_t>(i * 7));
  auto png = testing::encode_png_stored(img);
  const auto back = testing::decode_png_stored(png);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->rgb, img.rgb);
  // Flipping one bit in the middle of the file must make decoding fail.
  png[png.size() / 2] ^= 1;
  EXPECT_FALSE(testing::decode_png_stored(png));
  // A file cut to a third of its length must be refused as well.
  png.resize(png.size() / 3);
  EXPECT_FALSE(testing::decode_png_stored(png));
}

}  // namespace
}  // namespace tarvex
