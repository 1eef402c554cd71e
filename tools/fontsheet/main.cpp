// fontsheet OUT.png [SCALE]
// Draws every glyph of the built-in font into OUT.png. With SCALE (1-16) each pixel
// becomes a SCALE x SCALE block, for looking at the glyphs; the golden image
// tests/data/font8x8.png is the unscaled sheet:
//   build/bin/fontsheet tests/data/font8x8.png
#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/fontsheet.h"
#include "support/png_stored.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: fontsheet OUT.png [SCALE]\n");
    return 2;
  }
  const int scale = argc == 3 ? std::atoi(argv[2]) : 1;
  if (scale < 1 || scale > 16) {
    std::fprintf(stderr, "fontsheet: SCALE must be 1-16\n");
    return 2;
  }
  tarvex::RGBI sheet;
  tarvex::testing::render_fontsheet(sheet);
  tarvex::testing::RgbImage img;
  img.width = sheet.width * scale;
  img.height = sheet.height * scale;
  img.rgb.resize(3 * static_cast<std::size_t>(img.width) * img.height);
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x)
      for (int c = 0; c < 3; ++c)
        img.rgb[3 * (static_cast<std::size_t>(y) * img.width + x) + c] =
            sheet.rgbbuf[3 * (static_cast<std::size_t>(y / scale) * sheet.width + x / scale) + c];
  if (!tarvex::testing::write_file(argv[1], tarvex::testing::encode_png_stored(img))) {
    std::fprintf(stderr, "fontsheet: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
