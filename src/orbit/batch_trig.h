// Sine and cosine written for loops over many values at once: no table, no call and no
// branch, so that the compiler turns a loop of them into vector instructions (the
// library's sincos is a call per value and stops that). Accurate to a few units in the
// last place for |x| up to kBatchTrigLimit; beyond it the batch callers hand the value
// to the library instead.
#pragma once

#include <bit>
#include <cstdint>

namespace tarvex::batch {

// Past this the reduction below loses bits: k * kPio2Hi is exact only while k has at
// most 27 bits, and the callers keep well inside that.
inline constexpr double kBatchTrigLimit = 1.0e6;

struct SinCosPair {
  double s, c;
};

// Round to nearest by the 1.5 * 2^52 addition: exact for |x| < 2^51 and free of the
// rounding instructions the baseline x86-64 lacks.
[[gnu::always_inline]] inline double round_near(double x) {
  constexpr double kShift = 6755399441055744.0;
  return (x + kShift) - kShift;
}

[[gnu::always_inline]] inline SinCosPair sin_cos(double x) {
  // pi/2 in three parts; the first two have 26 significant bits, so k times them is
  // exact for the quotients the callers reach.
  constexpr double kTwoOverPi = 0.6366197723675814;
  constexpr double kPio2Hi = 1.5707963109016418;
  constexpr double kPio2Mid = 1.5893254712295857e-08;
  constexpr double kPio2Lo = 6.123233995736766e-17;
  // k = the nearest whole number of x / (pi/2), by the shift of round_near; the low bits
  // of the shifted value are k itself, two's complement (quadrant k mod 4).
  constexpr double kShift = 6755399441055744.0;
  const double shifted = x * kTwoOverPi + kShift;
  const double k = shifted - kShift;
  const std::uint64_t q = std::bit_cast<std::uint64_t>(shifted) & 3;
  const double r = ((x - k * kPio2Hi) - k * kPio2Mid) - k * kPio2Lo;  // |r| <= pi/4 (a hair more)
  const double r2 = r * r;
  // Taylor series to r^15 and r^16: at pi/4 the first term left out is below 5e-17.
  // Evaluated in pairs of terms (Estrin's scheme) rather than one long chain, so that
  // the multiplications of one value overlap.
  const double r4 = r2 * r2, r8 = r4 * r4;
  const double s01 = -1.0 / 6 + r2 * (1.0 / 120);
  const double s23 = -1.0 / 5040 + r2 * (1.0 / 362880);
  const double s45 = -1.0 / 39916800 + r2 * (1.0 / 6227020800);
  const double s6 = -1.0 / 1307674368000;
  const double sp = r + r * r2 * ((s01 + r4 * s23) + r8 * (s45 + r4 * s6));
  const double c01 = 1.0 / 24 - r2 * (1.0 / 720);
  const double c23 = 1.0 / 40320 - r2 * (1.0 / 3628800);
  const double c45 = 1.0 / 479001600 - r2 * (1.0 / 87178291200);
  const double c6 = 1.0 / 20922789888000;
  const double cp = 1.0 - 0.5 * r2 + r4 * ((c01 + r4 * c23) + r8 * (c45 + r4 * c6));
  const double s1 = (q & 1) ? cp : sp;
  const double c1 = (q & 1) ? sp : cp;
  const double s = (q & 2) ? -s1 : s1;
  const double c = ((q + 1) & 2) ? -c1 : c1;
  return {s, c};
}

// Sine and cosine of a small angle (|d| < 0.05) by a short series; exact to the last
// bit there, and a fraction of the full routine's work.
[[gnu::always_inline]] inline SinCosPair sin_cos_small(double d) {
  const double d2 = d * d;
  return {d * (1.0 - d2 * (1.0 / 6) * (1.0 - d2 * (1.0 / 20) * (1.0 - d2 * (1.0 / 42) * (1.0 - d2 * (1.0 / 72))))),
          1.0 - d2 * 0.5 * (1.0 - d2 * (1.0 / 12) * (1.0 - d2 * (1.0 / 30) * (1.0 - d2 * (1.0 / 56))))};
}

// (sin, cos) of a + d from those of a and d.
[[gnu::always_inline]] inline SinCosPair rotate(SinCosPair a, SinCosPair d) {
  return {a.s * d.c + a.c * d.s, a.c * d.c - a.s * d.s};
}

}  // namespace tarvex::batch
