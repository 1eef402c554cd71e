// PNG files of a canvas picture (8-bit RGB), through libpng: what tarvex-cli writes and
// the tests read back.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "raster/rgbdraw.h"

namespace tarvex {

// The picture as a PNG file's bytes; empty when libpng fails (its reason in `error`).
std::string encode_png(const RGBI& picture, std::string* error = nullptr);

// Reads a PNG file's bytes into `out` (any PNG, converted to 8-bit RGB). False, with a
// reason in `error`, for anything libpng refuses or a picture above `max_pixels`.
bool decode_png(std::span<const std::uint8_t> data, RGBI& out, std::string* error = nullptr,
                std::uint64_t max_pixels = 1ull << 26);

}  // namespace tarvex
