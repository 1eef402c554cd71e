// The program's three values of pi. Degrees and radians convert with 3.14159262
// throughout (the stored angles and every file written by the program were made with
// it), the mount-angle flip works in single precision with 3.1415925, and sidereal time
// and the SGP4 reductions use the full 2*pi. Keep each where it is used; mixing them
// moves results by up to 1e-7 rad, enough to change printed values. The model's input
// is the exception: it is built from the elements as read with pi to double precision
// (orbit/elements_init.cpp), since 1e-8 of a mean motion is kilometres within a year.
#pragma once

namespace tarvex {

inline constexpr float kPi = 3.14159262f;           // as float, for float fields
inline constexpr double kPiD = 3.14159262;          // the same value in double
inline constexpr double kTwoPiD = 6.28318524;       // 2 * kPiD as written in the formulas
inline constexpr double kHalfPiD = 1.57079631;      // kPiD / 2
inline constexpr float kPiFlip = 3.1415925f;        // mount-angle flip
inline constexpr float kTwoPiFlip = 6.283185f;
inline constexpr double kTwoPiExact = 6.283185307179586;  // sidereal time, SGP4
inline constexpr double kPiExact = kTwoPiExact / 2;       // the model's input, fmod2p

inline constexpr double deg_to_rad(double deg) { return deg * kPiD / 180.0; }
inline constexpr double rad_to_deg(double rad) { return rad * 180.0 / kPiD; }

}  // namespace tarvex
