// The WGS-72 constants of SGP4, shared by its near-earth and deep-space parts. The CK2
// products are written as the decimal constants the model was published with, so that
// results match other WGS-72 SGP4 implementations to the last bits rather than to
// rounding of our own products.
#pragma once

namespace tarvex::sgp4_const {

inline constexpr double kXke = 0.07436691613317341;     // sqrt(GM), earth radii^1.5 / min
inline constexpr double kCk2 = 0.000541308;             // J2 / 2
inline constexpr double kCk2x1_5 = 0.000811962;
inline constexpr double kCk2x0_75 = 0.000405981;
inline constexpr double kCk2x2 = 0.001082616;
inline constexpr double kCk2x3 = 0.001623924;
inline constexpr double kCk4x1_25 = 7.762359374999998e-7;
inline constexpr double kA3ovk2 = 0.004690139440023056;  // -J3 / CK2
inline constexpr double kA3ovk2Quarter = 0.001172534860005764;
inline constexpr double kA3ovk2Eighth = 0.000586267430002882;
inline constexpr double kQoms2t = 1.8802791590152705e-9;  // ((120 - 78) / XKMPER)^4
inline constexpr double kS = 1.0122292801892716;          // 1 + 78 / XKMPER
inline constexpr double kXkmper = 6378.135;                // earth radius, km
inline constexpr double kSimplePerigee = 1.034492841559484;  // 1 + 220 km, earth radii

}  // namespace tarvex::sgp4_const

namespace tarvex {

// The Earth's radius of the whole program, km: the model's, and with it the observer's
// place, ranges, heights and footprints.
inline constexpr double kEarthRadiusKm = sgp4_const::kXkmper;

}  // namespace tarvex
