// A minimal PNG codec for test images: 8-bit RGB, no interlace, image data in
// uncompressed ("stored") deflate blocks, so it needs no compression library. The
// reader accepts exactly what the writer makes (every row with filter 0) and checks
// every CRC and the Adler-32 sum; anything else is refused.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarvex::testing {

struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;  // 3 bytes per pixel, rows top to bottom
};

std::vector<std::uint8_t> encode_png_stored(const RgbImage& img);
std::optional<RgbImage> decode_png_stored(const std::vector<std::uint8_t>& png, std::string* error = nullptr);

bool write_file(const std::string& path, const std::vector<std::uint8_t>& bytes);
std::optional<std::vector<std::uint8_t>> read_file(const std::string& path);

}  // namespace tarvex::testing
