// Floats in little-endian byte order, as binary files and controllers exchange them,
// whatever the byte order of the machine.
#pragma once

#include <bit>
#include <cstdint>

namespace tarvex {

namespace byte_order_detail {
inline float swap_if_big(float f) {
  if constexpr (std::endian::native == std::endian::little) return f;
  std::uint32_t l = std::bit_cast<std::uint32_t>(f);
  l = (l >> 24) | ((l >> 8) & 0xff00u) | ((l << 8) & 0xff0000u) | (l << 24);
  return std::bit_cast<float>(l);
}
}  // namespace byte_order_detail

// `f` with its bytes in little-endian order.
inline float float32_to_le(float f) { return byte_order_detail::swap_if_big(f); }
// The float whose bytes, in little-endian order, are those of `f`.
inline float float32_from_le(float f) { return byte_order_detail::swap_if_big(f); }

}  // namespace tarvex
