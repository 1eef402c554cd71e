// SGP4 of Spacetrack Report No. 3 with WGS-72 constants: the near-earth model, and for
// orbits of 225 minutes or more its deep-space part (the Moon, the Sun and the
// resonances of 12-hour and 24-hour orbits, orbit/sgp4_deep.h) unless the near-earth
// model is asked for every orbit, as a controller that computes positions itself uses
// it. The initialisation runs once per element set; the propagation runs for every
// computed moment, allocates nothing, and is the one way any part of the program gets
// a satellite's position.
#pragma once

#include <cstdint>
#include <memory>

#include "orbit/records.h"

namespace tarvex {

struct DeepSpaceCoef;  // orbit/sgp4_deep.h

// What sgp4_init computes and sgp4 reads. Immutable after initialisation; copies of an
// element set share one block.
struct Sgp4Coef {
  double aodp = 0, cosio = 0, sinio = 0;
  double x3thm1 = 0;  // 3 cos^2 i - 1
  double x1mth2 = 0;  // 1 - cos^2 i
  double x7thm1 = 0;  // 7 cos^2 i - 1
  double xnodp = 0;   // mean motion corrected for J2, rad/min
  double xmdot = 0, omgdot = 0, xnodot = 0, xnodcf = 0;
  double t2cof = 0, c1 = 0, c4 = 0, c5 = 0, eta = 0;
  double delmo = 0, sinmo = 0, omgcof = 0, xmcof = 0;
  double d2 = 0, d3 = 0, d4 = 0, t3cof = 0, t4cof = 0, t5cof = 0;
  double aycof = 0, xlcof = 0;  // long-period factors, from the inclination
  std::int32_t isimp = 0;  // perigee below 220 km: simple drag terms only
  // Period of 225 minutes or more: the deep-space terms. Empty for a near-earth set.
  std::shared_ptr<const DeepSpaceCoef> deep;
};

// Outcome of one propagation. Negative values mean the position is (0, 0, 0) and
// must not be used; positive values are warnings with a usable position. The failures
// include those of the reference implementation of the model (eccentricity out of
// range, mean motion not positive, semi-latus rectum negative, radius below one earth
// radius), so that a set is refused where other SGP4 programs refuse it.
enum Sgp4Status : int {
  kSgp4Ok = 0,
  kSgp4PerigeeInside = 1,       // a(1 - e) < 1 earth radius
  kSgp4OrbitInside = 2,         // a(1 + e) < 1 earth radius
  kSgp4NegativeSma = -1,        // drag polynomial made a < 0: decayed in the model
  kSgp4NearlyParabolic = -2,
  kSgp4NoConvergence = -3,      // Kepler's equation did not converge (or no number)
  kSgp4BadEccentricity = -4,    // perturbed eccentricity not in -0.001 .. < 1
  kSgp4BadMeanMotion = -5,      // mean motion not positive (or no number)
  kSgp4NegativeSemiLatus = -6,  // semi-latus rectum below 0
  kSgp4Decayed = -7,            // radius below one earth radius: inside the Earth
  kSgp4PerturbedEccentricity = -8,  // the lunar-solar terms took it out of 0 .. 1
  kSgp4FarFromEpoch = -9,       // deep space: time 190 years or more from the epoch (or no number)
};

// What a status means, in a few words for the user ("decayed", "mean motion not
// positive", ...).
const char* sgp4_status_text(int status);

inline bool sgp4_failed(int status) { return status < 0; }

void sgp4_init(const Sgp4Input& in, Sgp4Coef& coef);

// Whether sets of 225 minutes or more are propagated with the deep-space terms (the
// default) or, like every other set, with the near-earth model alone. One choice for
// the whole process, since every propagation in it must agree: the station sets it
// from "Deep_space" when it loads its settings. Safe to read from any thread.
void set_deep_space(bool on);
bool deep_space();

// Position in km (true equator, mean equinox of the model) at `tsince` minutes from
// the epoch; pos is (0, 0, 0) on failure. The result depends on `tsince` alone, not on
// earlier calls.
int sgp4(double tsince, const Sgp4Input& in, const Sgp4Coef& coef, double pos[3]);

// The angle modulo 2*pi (sign of the dividend kept), then brought into -pi..pi.
double fmod2p(double x);

}  // namespace tarvex
