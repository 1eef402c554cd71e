/*
 * Checks that a float survives the little-endian round trip and that 1.0f is stored low byte
 * first, with 0x3f as its last byte.
 */
#include "platform/byte_order.h"

#include <gtest/gtest.h>

#include <cstring>

namespace tarvex {
namespace {

TEST(ByteOrder, FloatLittleEndianRoundTrip) {
  const float v = -123.456f;
  EXPECT_EQ(float32_from_le(float32_to_le(v)), v);
  const float le = float32_to_le(1.0f);
  unsigned char bytes[4];
  std::memcpy(bytes, &le, 4);
  EXPECT_EQ(bytes[0], 0x00);
  EXPECT_EQ(bytes[3], 0x3f);
}

}  // namespace
}  // namespace tarvex
