/*
 * Writes and reads PNG files whose pixel data sits in stored deflate blocks. The encoder puts
 * filter byte 0 before each row, wraps the rows in a zlib stream of stored blocks ending in
 * Adler-32, and emits IHDR, IDAT and IEND chunks, each with its CRC. The decoder walks the chunks
 * up to IEND, checks each CRC, concatenates the IDAT data, then unwraps the stored blocks and
 * strips the filter bytes. The checksum, big-endian and chunk helpers serve both directions.
 */
#include "support/png_stored.h"

#include <array>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

namespace tarvex::testing {
namespace {

constexpr std::array<std::uint8_t, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::size_t kStoredMax = 65535;  // bytes in one stored deflate block

// Bitwise reflected CRC-32. `0u - (crc & 1u)` is all ones when the low bit is set and zero
// otherwise, so the polynomial is XORed in without a branch.
std::uint32_t crc32(const std::uint8_t* p, std::size_t n, std::uint32_t crc = 0) {
  crc = ~crc;
  for (std::size_t i = 0; i < n; ++i) {
    crc ^= p[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// Both sums are kept modulo 65521. Empty input gives 1.
std::uint32_t adler32(const std::vector<std::uint8_t>& d) {
  std::uint32_t a = 1, b = 0;
  for (std::uint8_t v : d) {
    a = (a + v) % 65521;
    b = (b + a) % 65521;
  }
  return (b << 16) | a;
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}

std::uint32_t get32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// The CRC covers the type and the data but not the length, which is why it starts at `start`.
void chunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data) {
  put32(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  put32(out, crc32(out.data() + start, out.size() - start));
}

// Returns nullopt_t so that one call can serve as the return value of any optional.
std::nullopt_t fail(std::string* error, const char* what) {
  if (error) *error = what;
  return std::nullopt;
}

}  // namespace

std::vector<std::uint8_t> encode_png_stored(const RgbImage& img) {
  std::vector<std::uint8_t> raw;  // filter byte 0 before every row
  const std::size_t stride = 3 * static_cast<std::size_t>(img.width);
  for (int y = 0; y < img.height; ++y) {
    raw.push_back(0);
    raw.insert(raw.end(), img.rgb.begin() + y * stride, img.rgb.begin() + (y + 1) * stride);
  }
  // zlib header: deflate with a 32K window. FCHECK makes 0x7801 = 30721 = 31 × 991 divisible by
  // 31, as the decoder checks.
  std::vector<std::uint8_t> z = {0x78, 0x01};
  std::size_t pos = 0;
  // do-while, so empty data still yields one final block of length 0. Example: 100000 raw bytes
  // give a block of 65535 and a last one of 34465.
  do {
    const std::size_t n = std::min(kStoredMax, raw.size() - pos);
    const bool last = pos + n == raw.size();
    // Bit 0 is BFINAL and BTYPE 00 means stored. The rest of the byte pads to the boundary that
    // stored data requires.
    z.push_back(last ? 1 : 0);
    z.push_back(static_cast<std::uint8_t>(n));
    z.push_back(static_cast<std::uint8_t>(n >> 8));
    // NLEN is the one's complement of LEN, little-endian like LEN.
    z.push_back(static_cast<std::uint8_t>(~n));
    z.push_back(static_cast<std::uint8_t>(~n >> 8));
    z.insert(z.end(), raw.begin() + pos, raw.begin() + pos + n);
    pos += n;
  } while (pos < raw.size());
  put32(z, adler32(raw));

  std::vector<std::uint8_t> out(kSignature.begin(), kSignature.end());
  std::vector<std::uint8_t> ihdr;
  put32(ihdr, static_cast<std::uint32_t>(img.width));
  put32(ihdr, static_cast<std::uint32_t>(img.height));
  ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, filter 0, no interlace
  chunk(out, "IHDR", ihdr);
  chunk(out, "IDAT", z);
  chunk(out, "IEND", {});
  return out;
}

std::optional<RgbImage> decode_png_stored(const std::vector<std::uint8_t>& png, std::string* error) {
  if (png.size() < 8 || std::memcmp(png.data(), kSignature.data(), 8) != 0) {
    return fail(error, "not a PNG");
  }
  RgbImage img;
  std::vector<std::uint8_t> z;
  bool have_header = false, have_end = false;
  std::size_t pos = 8;
  while (!have_end) {
    // `pos` never passes the end because of the length check below, so these unsigned differences
    // cannot wrap.
    if (png.size() - pos < 12) return fail(error, "truncated chunk");
    const std::uint32_t len = get32(&png[pos]);
    if (len > png.size() - pos - 12) return fail(error, "chunk longer than file");
    const std::uint8_t* type = &png[pos + 4];
    const std::uint8_t* data = type + 4;
    // The stored CRC is the four bytes right after the data. Chunk types not named below are
    // skipped once their CRC checks.
    if (crc32(type, len + 4) != get32(data + len)) return fail(error, "bad chunk CRC");
    if (std::memcmp(type, "IHDR", 4) == 0) {
      if (len != 13 || data[8] != 8 || data[9] != 2 || data[10] || data[11] || data[12])
        return fail(error, "not 8-bit RGB without interlace");
      const std::uint32_t w = get32(data), h = get32(data + 4);
      if (w == 0 || h == 0 || w > 16384 || h > 16384) return fail(error, "bad size");
      img.width = static_cast<int>(w);
      img.height = static_cast<int>(h);
      have_header = true;
    } else if (std::memcmp(type, "IDAT", 4) == 0) {
      z.insert(z.end(), data, data + len);
    } else if (std::memcmp(type, "IEND", 4) == 0) {
      have_end = true;
    }
    pos += 12 + len;
  }
  if (!have_header) return fail(error, "no IHDR");
  if (z.size() < 6 || z[0] != 0x78 || ((z[0] << 8) | z[1]) % 31 != 0) return fail(error, "bad zlib header");
  std::vector<std::uint8_t> raw;
  std::size_t zp = 2;
  bool last = false;
  while (!last) {
    if (z.size() - zp < 5) return fail(error, "truncated deflate block");
    // Any bit above BFINAL set means a compressed block type. Example: 0x01 is a last stored
    // block, while 0x05 is refused.
    last = z[zp] & 1;
    if ((z[zp] >> 1) != 0) return fail(error, "compressed block (only stored blocks are read)");
    const std::size_t n = z[zp + 1] | (z[zp + 2] << 8);
    const std::size_t nn = z[zp + 3] | (z[zp + 4] << 8);
    // Example: n = 34465 needs nn = 31070.
    if ((n ^ nn) != 0xFFFF) return fail(error, "bad stored length");
    zp += 5;
    if (z.size() - zp < n) return fail(error, "stored block past end");
    raw.insert(raw.end(), z.begin() + zp, z.begin() + zp + n);
    zp += n;
  }
  // Exactly the four Adler-32 bytes must follow the last block.
  if (z.size() - zp != 4 || get32(&z[zp]) != adler32(raw)) return fail(error, "bad Adler-32");
  const std::size_t stride = 3 * static_cast<std::size_t>(img.width);
  // Each row is the filter byte plus `stride`. Example: width 2 and height 3 need 3 × 7 = 21
  // bytes.
  if (raw.size() != (stride + 1) * img.height) return fail(error, "wrong data size");
  img.rgb.reserve(stride * img.height);
  for (int y = 0; y < img.height; ++y) {
    const auto row = raw.begin() + y * (stride + 1);
    if (*row != 0) return fail(error, "row filter other than 0");
    img.rgb.insert(img.rgb.end(), row + 1, row + 1 + stride);
  }
  return img;
}

bool write_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // The stream state reports whether both the open and the write succeeded.
  return static_cast<bool>(f);
}

std::optional<std::vector<std::uint8_t>> read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return std::nullopt;
  // An empty file gives an empty vector. Only a failed open gives nullopt.
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

}  // namespace tarvex::testing
