// The deep-space part of SGP4 for orbits of 225 minutes or more: the secular and
// periodic perturbations by the Moon and the Sun, and the resonance of 12-hour and
// 24-hour orbits with the Earth's tesseral harmonics, integrated numerically. The
// equations are those of Spacetrack Report No. 3 (1980) as corrected in 2006 by
// Vallado, Crawford, Hujsak and Kelso ("Revisiting Spacetrack Report #3"): periodics
// recomputed at every time, the Lyddane form for inclinations below 0.2 rad with the
// node kept on the side of its unperturbed value, and a resonance integrator whose
// result depends on the time alone.
//
// Only orbit/sgp4.cpp includes this: everyone else propagates through sgp4().
#pragma once

#include <cstdint>
#include <vector>

#include "orbit/records.h"

namespace tarvex {

struct Sgp4Coef;

// One state of the resonance integrator: mean longitude and mean motion (rad/min).
struct ResonanceState {
  double xli = 0, xni = 0;
};

enum class Resonance : std::int32_t { kNone = 0, kSynchronous = 1, kHalfDay = 2 };

// What the deep-space initialisation computes and the propagation reads.
struct DeepSpaceCoef {
  std::uint64_t serial = 0;  // unique in the process, for the integrator's per-thread state

  // Secular rates and drag from the semi-major axis of the recovered mean motion, as
  // the 2006 revision takes it: for the near-earth model the difference is below a
  // metre, but a very eccentric orbit with its perigee in the atmosphere moves by
  // kilometres with it.
  double xmdot = 0, omgdot = 0, xnodot = 0;  // rad/min
  double c1 = 0, c4 = 0, xnodcf = 0, t2cof = 0;

  // Long-period lunar (e3 .. xl4) and solar (se2 .. sl4) periodic coefficients, and the
  // mean anomalies of the Moon and the Sun at the epoch, rad.
  double ee2 = 0, e3 = 0, xi2 = 0, xi3 = 0, xl2 = 0, xl3 = 0, xl4 = 0;
  double xgh2 = 0, xgh3 = 0, xgh4 = 0, xh2 = 0, xh3 = 0;
  double se2 = 0, se3 = 0, si2 = 0, si3 = 0, sl2 = 0, sl3 = 0, sl4 = 0;
  double sgh2 = 0, sgh3 = 0, sgh4 = 0, sh2 = 0, sh3 = 0;
  double zmol = 0, zmos = 0;

  // Secular rates of eccentricity, inclination, mean anomaly, node and perigee from
  // both bodies, per minute.
  double dedt = 0, didt = 0, dmdt = 0, dnodt = 0, domdt = 0;

  // Resonance terms.
  Resonance irez = Resonance::kNone;
  double gsto = 0;  // Greenwich sidereal time at the epoch, rad
  double d2201 = 0, d2211 = 0, d3210 = 0, d3222 = 0, d4410 = 0;
  double d4422 = 0, d5220 = 0, d5232 = 0, d5421 = 0, d5433 = 0;
  double del1 = 0, del2 = 0, del3 = 0;
  double xfact = 0, xlamo = 0;

  // Integrator states every few steps from the epoch, forward and backward; entry 0 is
  // the epoch. Stepping on from one of them gives, bit for bit, what stepping from the
  // epoch gives, at a fraction of the cost.
  std::vector<ResonanceState> ahead, behind;
};

// Fills `d` for a set whose coefficients `c` the near-earth initialisation made.
void deep_space_init(const Sgp4Input& in, const Sgp4Coef& c, DeepSpaceCoef& d);

// Position in km at `tsince` minutes from the epoch; returns an Sgp4Status, and
// (0, 0, 0) on failure.
int sgp4_deep(double tsince, const Sgp4Input& in, const Sgp4Coef& c, const DeepSpaceCoef& d, double pos[3]);

}  // namespace tarvex
