/*
 * Turns a canvas picture into PNG file bytes and PNG bytes back into a picture, both in memory,
 * through libpng's simplified png_image interface. Each call zeroes a png_image and sets its
 * version before libpng sees it; on failure libpng's message goes to `error` when one is given.
 */
#include "map/map_png.h"

#include <png.h>

#include <cstring>

namespace tarvex {

std::string encode_png(const RGBI& picture, std::string* error) {
  const auto w = static_cast<std::size_t>(picture.width);
  const auto h = static_cast<std::size_t>(picture.height);
  if (w == 0 || h == 0 || picture.rgbbuf.size() < 3 * w * h) {
    if (error) *error = "empty picture";
    return {};
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(w);
  image.height = static_cast<png_uint_32>(h);
  image.format = PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  // With no buffer, libpng only measures: it stores the number of bytes needed in `size`, and the
  // second call writes into a string of that length.
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, picture.rgbbuf.data(), 0, nullptr)) {
    if (error) *error = image.message;
    png_image_free(&image);
    return {};
  }
  std::string out(size, '\0');
  if (!png_image_write_to_memory(&image, out.data(), &size, 0, picture.rgbbuf.data(), 0, nullptr)) {
    if (error) *error = image.message;
    png_image_free(&image);
    return {};
  }
  out.resize(size);
  return out;
}

bool decode_png(std::span<const std::uint8_t> data, RGBI& out, std::string* error, std::uint64_t max_pixels) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, data.data(), data.size())) {
    if (error) *error = image.message;
    return false;
  }
  // The size from the header is checked in 64 bits, before any pixel buffer is allocated, so a
  // header declaring huge dimensions costs nothing.
  if (std::uint64_t{image.width} * image.height > max_pixels) {
    if (error) *error = "picture too large";
    png_image_free(&image);
    return false;
  }
  image.format = PNG_FORMAT_RGB;
  RGBI pic;
  pic.renew(static_cast<int>(image.width), static_cast<int>(image.height));
  if (!png_image_finish_read(&image, nullptr, pic.rgbbuf.data(), 0, nullptr)) {
    if (error) *error = image.message;
    png_image_free(&image);
    return false;
  }
  // `out` is replaced only on success; every failure leaves it as it was.
  out = std::move(pic);
  return true;
}

}  // namespace tarvex
