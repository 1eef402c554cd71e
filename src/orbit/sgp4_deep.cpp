// Deep-space initialisation and propagation. Names follow the report (and its 2006
// revision) so that each line can be checked against the published equations; the
// numeric constants are theirs too.
#include "orbit/sgp4_deep.h"

#include <array>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "orbit/angles.h"
#include "orbit/sgp4.h"
#include "orbit/sgp4_constants.h"
#include "orbit/sgp4_shared.h"
#include "orbit/timeconv.h"

namespace tarvex {
namespace {

using namespace sgp4_const;

constexpr double kTwoPi = kTwoPiExact;

// Lunar and solar constants: eccentricities of the orbits of the Sun and the Moon,
// their mean motions (rad/min) and the perturbation factors.
constexpr double kZes = 0.01675;
constexpr double kZel = 0.05490;
constexpr double kZns = 1.19459e-5;
constexpr double kZnl = 1.5835218e-4;
constexpr double kC1ss = 2.9864797e-6;
constexpr double kC1l = 4.7968065e-7;
// The ecliptic against the equator, and the Sun's argument of perigee.
constexpr double kZsinis = 0.39785416;
constexpr double kZcosis = 0.91744867;
constexpr double kZcosgs = 0.1945905;
constexpr double kZsings = -0.98088458;

// Resonance: the Earth's rotation rate (rad/min), the tesseral coefficients and their
// phases.
constexpr double kRptim = 4.37526908801129966e-3;
constexpr double kQ22 = 1.7891679e-6, kQ31 = 2.1460748e-6, kQ33 = 2.2123015e-7;
constexpr double kRoot22 = 1.7891679e-6, kRoot32 = 3.7393792e-7, kRoot44 = 7.3636953e-9;
constexpr double kRoot52 = 1.1428639e-7, kRoot54 = 2.1765803e-9;
constexpr double kFasx2 = 0.13130908, kFasx4 = 2.8843198, kFasx6 = 0.37448087;
constexpr double kG22 = 5.7686396, kG32 = 0.95240898, kG44 = 1.8014998, kG52 = 1.0508330, kG54 = 4.4108898;

// The integrator's fixed step (minutes) and half its square.
constexpr double kStep = 720.0;
constexpr double kStep2 = 259200.0;
// Checkpoints of the integrator every so many steps (two days), for 200 days on both
// sides of the epoch: a propagation then takes at most a few steps, and a set costs
// a few kilobytes.
constexpr std::size_t kCheckpointSteps = 4;
constexpr std::size_t kCheckpoints = 100;

// Minutes from the epoch beyond which no position is given (190 years: any element
// set of any time the program handles is nearer).
constexpr double kFarFromEpoch = 1e8;

// Newton steps allowed for Kepler's equation. The published form goes on with the
// tenth iterate whether it has converged or not; here such a time is refused, as the
// near-earth model refuses it (no set of the test data comes near).
constexpr int kKeplerIterations = 10;

// Inclinations below this (3 degrees) and above pi minus it leave out the node terms
// that divide by sin i.
constexpr double kLowIncl = 5.2359877e-2;
// Below this the periodics act on the node through the Lyddane form, which has no
// division by sin i (0.2 rad = 11.46 degrees).
constexpr double kLyddaneIncl = 0.2;

// The terms one perturbing body (the Sun or the Moon) contributes, from the
// orientation of its orbit against the satellite's.
struct BodyTerms {
  double s1, s2, s3, s4, s5, s6, s7;
  double z1, z2, z3, z11, z12, z13, z21, z22, z23, z31, z32, z33;
};

struct SatGeometry {
  double sinim, cosim, sinomm, cosomm;
  double em, emsq, betasq, rtemsq;
  double xnoi;  // 1 / mean motion
};

BodyTerms body_terms(const SatGeometry& g, double zcosg, double zsing, double zcosi, double zsini, double zcosh,
                     double zsinh, double cc) {
  const double a1 = zcosg * zcosh + zsing * zcosi * zsinh;
  const double a3 = -zsing * zcosh + zcosg * zcosi * zsinh;
  const double a7 = -zcosg * zsinh + zsing * zcosi * zcosh;
  const double a8 = zsing * zsini;
  const double a9 = zsing * zsinh + zcosg * zcosi * zcosh;
  const double a10 = zcosg * zsini;
  const double a2 = g.cosim * a7 + g.sinim * a8;
  const double a4 = g.cosim * a9 + g.sinim * a10;
  const double a5 = -g.sinim * a7 + g.cosim * a8;
  const double a6 = -g.sinim * a9 + g.cosim * a10;

  const double x1 = a1 * g.cosomm + a2 * g.sinomm;
  const double x2 = a3 * g.cosomm + a4 * g.sinomm;
  const double x3 = -a1 * g.sinomm + a2 * g.cosomm;
  const double x4 = -a3 * g.sinomm + a4 * g.cosomm;
  const double x5 = a5 * g.sinomm;
  const double x6 = a6 * g.sinomm;
  const double x7 = a5 * g.cosomm;
  const double x8 = a6 * g.cosomm;

  BodyTerms b;
  const double emsq = g.emsq;
  b.z31 = 12.0 * x1 * x1 - 3.0 * x3 * x3;
  b.z32 = 24.0 * x1 * x2 - 6.0 * x3 * x4;
  b.z33 = 12.0 * x2 * x2 - 3.0 * x4 * x4;
  b.z1 = 3.0 * (a1 * a1 + a2 * a2) + b.z31 * emsq;
  b.z2 = 6.0 * (a1 * a3 + a2 * a4) + b.z32 * emsq;
  b.z3 = 3.0 * (a3 * a3 + a4 * a4) + b.z33 * emsq;
  b.z11 = -6.0 * a1 * a5 + emsq * (-24.0 * x1 * x7 - 6.0 * x3 * x5);
  b.z12 = -6.0 * (a1 * a6 + a3 * a5) + emsq * (-24.0 * (x2 * x7 + x1 * x8) - 6.0 * (x3 * x6 + x4 * x5));
  b.z13 = -6.0 * a3 * a6 + emsq * (-24.0 * x2 * x8 - 6.0 * x4 * x6);
  b.z21 = 6.0 * a2 * a5 + emsq * (24.0 * x1 * x5 - 6.0 * x3 * x7);
  b.z22 = 6.0 * (a4 * a5 + a2 * a6) + emsq * (24.0 * (x2 * x5 + x1 * x6) - 6.0 * (x4 * x7 + x3 * x8));
  b.z23 = 6.0 * a4 * a6 + emsq * (24.0 * x2 * x6 - 6.0 * x4 * x8);
  b.z1 = b.z1 + b.z1 + g.betasq * b.z31;
  b.z2 = b.z2 + b.z2 + g.betasq * b.z32;
  b.z3 = b.z3 + b.z3 + g.betasq * b.z33;
  b.s3 = cc * g.xnoi;
  b.s2 = -0.5 * b.s3 / g.rtemsq;
  b.s4 = b.s3 * g.rtemsq;
  b.s1 = -15.0 * g.em * b.s4;
  b.s5 = x1 * x3 + x2 * x4;
  b.s6 = x2 * x3 + x1 * x4;
  b.s7 = x2 * x4 - x1 * x3;
  return b;
}

// Rates of the resonance integrator at one state: dn/dt, dlambda/dt and d2n/dt2.
struct ResonanceRates {
  double xndt, xldot, xnddt;
};

ResonanceRates resonance_rates(const DeepSpaceCoef& d, double argpo, double argpdot, double atime,
                               const ResonanceState& s) {
  ResonanceRates r;
  const double xli = s.xli;
  r.xldot = s.xni + d.xfact;
  if (d.irez == Resonance::kSynchronous) {
    r.xndt = d.del1 * std::sin(xli - kFasx2) + d.del2 * std::sin(2.0 * (xli - kFasx4)) +
             d.del3 * std::sin(3.0 * (xli - kFasx6));
    r.xnddt = d.del1 * std::cos(xli - kFasx2) + 2.0 * d.del2 * std::cos(2.0 * (xli - kFasx4)) +
              3.0 * d.del3 * std::cos(3.0 * (xli - kFasx6));
  } else {
    const double xomi = argpo + argpdot * atime;
    const double x2omi = xomi + xomi;
    const double x2li = xli + xli;
    r.xndt = d.d2201 * std::sin(x2omi + xli - kG22) + d.d2211 * std::sin(xli - kG22) +
             d.d3210 * std::sin(xomi + xli - kG32) + d.d3222 * std::sin(-xomi + xli - kG32) +
             d.d4410 * std::sin(x2omi + x2li - kG44) + d.d4422 * std::sin(x2li - kG44) +
             d.d5220 * std::sin(xomi + xli - kG52) + d.d5232 * std::sin(-xomi + xli - kG52) +
             d.d5421 * std::sin(xomi + x2li - kG54) + d.d5433 * std::sin(-xomi + x2li - kG54);
    r.xnddt = d.d2201 * std::cos(x2omi + xli - kG22) + d.d2211 * std::cos(xli - kG22) +
              d.d3210 * std::cos(xomi + xli - kG32) + d.d3222 * std::cos(-xomi + xli - kG32) +
              d.d5220 * std::cos(xomi + xli - kG52) + d.d5232 * std::cos(-xomi + xli - kG52) +
              2.0 * (d.d4410 * std::cos(x2omi + x2li - kG44) + d.d4422 * std::cos(x2li - kG44) +
                     d.d5421 * std::cos(xomi + x2li - kG54) + d.d5433 * std::cos(-xomi + x2li - kG54));
  }
  r.xnddt *= r.xldot;
  return r;
}

// One Euler-Maclaurin step of `delt` minutes.
void resonance_step(ResonanceState& s, const ResonanceRates& r, double delt) {
  s.xli = s.xli + r.xldot * delt + r.xndt * kStep2;
  s.xni = s.xni + r.xndt * delt + r.xnddt * kStep2;
}

// Steps from the epoch state out[0] in steps of `delt`, keeping every
// kCheckpointSteps-th state.
void fill_checkpoints(const DeepSpaceCoef& d, double argpo, double argpdot, double delt,
                      std::vector<ResonanceState>& out) {
  ResonanceState s = out.front();
  double atime = 0;
  for (std::size_t i = 1; i <= kCheckpoints * kCheckpointSteps; ++i) {
    resonance_step(s, resonance_rates(d, argpo, argpdot, atime, s), delt);
    atime += delt;
    if (i % kCheckpointSteps == 0) out.push_back(s);
  }
}

// The resonance at `t` minutes: the integrator run from the epoch in fixed steps to
// the last step before `t`, then a Taylor step to `t`. Gives mean motion and mean
// longitude.
struct ResonanceAt {
  double nm, xl;
};

// The last integrator state each thread reached for a set, by the set's serial
// number, with its rates: a run of calls moving away from the epoch (a pass search, a
// track) beyond the checkpoints steps on from there, and calls within the same step
// (every call of a pass search but one in 720 minutes) take the rates as they are
// instead of some twenty sines and cosines. Like the checkpoints, it is a state the
// steps from the epoch pass through, and the rates are a function of that state and
// its time alone, so it changes no result, only the time taken.
struct LastState {
  std::uint64_t serial = 0;
  double atime = 0;
  ResonanceState s;
  ResonanceRates r{};
};
thread_local std::array<LastState, 64> t_last_state;

std::atomic<std::uint64_t> g_next_serial{1};

ResonanceAt resonance_at(const DeepSpaceCoef& d, double argpo, double argpdot, double t) {
  const double delt = t > 0 ? kStep : -kStep;
  const std::vector<ResonanceState>& table = t > 0 ? d.ahead : d.behind;
  // The steps from the epoch reach every multiple of the step up to |t|: start from the
  // last checkpoint among them, or from this thread's last state if that is further.
  constexpr double kSpan = kStep * kCheckpointSteps;
  std::size_t j = static_cast<std::size_t>(std::fabs(t) / kSpan);
  if (j > 0 && std::fabs(t) < kSpan * static_cast<double>(j)) --j;
  if (j >= table.size()) j = table.size() - 1;
  ResonanceState s = table[j];
  double atime = delt * static_cast<double>(j * kCheckpointSteps);
  LastState& last = t_last_state[d.serial % t_last_state.size()];
  ResonanceRates r;
  if (last.serial == d.serial && last.atime * delt > 0 && std::fabs(last.atime) >= std::fabs(atime) &&
      std::fabs(last.atime) <= std::fabs(t)) {
    s = last.s;
    atime = last.atime;
    r = last.r;
  } else {
    r = resonance_rates(d, argpo, argpdot, atime, s);
  }
  while (std::fabs(t - atime) >= kStep) {
    resonance_step(s, r, delt);
    atime += delt;
    r = resonance_rates(d, argpo, argpdot, atime, s);
  }
  last = {d.serial, atime, s, r};
  const double ft = t - atime;
  return {s.xni + r.xndt * ft + r.xnddt * ft * ft * 0.5, s.xli + r.xldot * ft + r.xndt * ft * ft * 0.5};
}

// The two angles of a lunar or solar periodic at time t: f2 and f3 of the body's
// true anomaly, and its sine.
struct BodyPhase {
  double f2, f3, sinzf;
};

BodyPhase body_phase(double zm, double ze) {
  const double zf = zm + 2.0 * ze * std::sin(zm);
  const double sinzf = std::sin(zf);
  return {0.5 * sinzf * sinzf - 0.25, -0.5 * sinzf * std::cos(zf), sinzf};
}

// The secular rates and the simple drag terms of SGP4 for the semi-major axis
// (xke / n)^(2/3) of the recovered mean motion n.
void secular_terms(const Sgp4Input& in, const Sgp4Coef& c, DeepSpaceCoef& d) {
  const double no = c.xnodp;
  const double ao = std::pow(kXke / no, 2.0 / 3.0);
  const double eosq = in.eo * in.eo;
  const double betao2 = 1.0 - eosq;
  const double betao = std::sqrt(betao2);
  const double theta2 = c.cosio * c.cosio;

  const sgp4_detail::Atmosphere atm = sgp4_detail::atmosphere_for((ao * (1.0 - in.eo) - 1.0) * kXkmper);
  const double s4 = atm.s4, qoms24 = atm.qoms24;
  const double pinvsq = 1.0 / (ao * ao * betao2 * betao2);
  const double tsi = 1.0 / (ao - s4);
  const double eta = ao * in.eo * tsi;
  const double etasq = eta * eta;
  const double eeta = in.eo * eta;
  const double psisq = std::fabs(1.0 - etasq);
  const double coef = qoms24 * std::pow(tsi, 4);
  const double coef1 = coef / std::pow(psisq, 3.5);
  const double c2 = coef1 * no *
                    (ao * (1.0 + 1.5 * etasq + eeta * (4.0 + etasq)) +
                     kCk2x0_75 * tsi / psisq * c.x3thm1 * (8.0 + 3.0 * etasq * (8.0 + etasq)));
  d.c1 = in.bstar * c2;
  d.c4 = 2.0 * no * coef1 * ao * betao2 *
         (eta * (2.0 + 0.5 * etasq) + in.eo * (0.5 + 2.0 * etasq) -
          kCk2x2 * tsi / (ao * psisq) *
              (-3.0 * c.x3thm1 * (1.0 - 2.0 * eeta + etasq * (1.5 - 0.5 * eeta)) +
               0.75 * c.x1mth2 * (2.0 * etasq - eeta * (1.0 + etasq)) * std::cos(2.0 * in.omegao)));

  const double theta4 = theta2 * theta2;
  const double temp1 = kCk2x3 * pinvsq * no;
  const double temp2 = temp1 * kCk2 * pinvsq;
  const double temp3 = kCk4x1_25 * pinvsq * pinvsq * no;
  d.xmdot = no + 0.5 * temp1 * betao * c.x3thm1 + 0.0625 * temp2 * betao * (13.0 - 78.0 * theta2 + 137.0 * theta4);
  d.omgdot = -0.5 * temp1 * (1.0 - 5.0 * theta2) + 0.0625 * temp2 * (7.0 - 114.0 * theta2 + 395.0 * theta4) +
             temp3 * (3.0 - 36.0 * theta2 + 49.0 * theta4);
  const double xhdot1 = -temp1 * c.cosio;
  d.xnodot = xhdot1 + (0.5 * temp2 * (4.0 - 19.0 * theta2) + 2.0 * temp3 * (3.0 - 7.0 * theta2)) * c.cosio;
  d.xnodcf = 3.5 * betao2 * xhdot1 * d.c1;
  d.t2cof = 1.5 * d.c1;
}

}  // namespace

void deep_space_init(const Sgp4Input& in, const Sgp4Coef& c, DeepSpaceCoef& d) {
  d = DeepSpaceCoef{};
  d.serial = g_next_serial.fetch_add(1, std::memory_order_relaxed);
  secular_terms(in, c, d);
  const double no = c.xnodp;
  const double ecco = in.eo;
  const double inclo = in.xincl;

  SatGeometry g;
  g.sinim = std::sin(inclo);
  g.cosim = std::cos(inclo);
  g.sinomm = std::sin(in.omegao);
  g.cosomm = std::cos(in.omegao);
  g.em = ecco;
  g.emsq = ecco * ecco;
  g.betasq = 1.0 - g.emsq;
  g.rtemsq = std::sqrt(g.betasq);
  g.xnoi = 1.0 / no;
  const double snodm = std::sin(in.xnodeo);
  const double cnodm = std::cos(in.xnodeo);

  // The Moon's orbit at the epoch: its node on the ecliptic regresses in 18.6 years.
  // Days counted from 1900 January 0.5.
  const double day = in.epoch_jd - 2433281.5 + 18261.5;
  const double xnodce = std::fmod(4.5236020 - 9.2422029e-4 * day, kTwoPi);
  const double stem = std::sin(xnodce);
  const double ctem = std::cos(xnodce);
  const double zcosil = 0.91375164 - 0.03568096 * ctem;
  const double zsinil = std::sqrt(1.0 - zcosil * zcosil);
  const double zsinhl = 0.089683511 * stem / zsinil;
  const double zcoshl = std::sqrt(1.0 - zsinhl * zsinhl);
  const double gam = 5.8351514 + 0.0019443680 * day;
  double zx = 0.39785416 * stem / zsinil;
  const double zy = zcoshl * ctem + 0.91744867 * zsinhl * stem;
  zx = std::atan2(zx, zy);
  zx = gam + zx - xnodce;
  const double zcosgl = std::cos(zx);
  const double zsingl = std::sin(zx);

  const BodyTerms sun = body_terms(g, kZcosgs, kZsings, kZcosis, kZsinis, cnodm, snodm, kC1ss);
  const BodyTerms moon = body_terms(g, zcosgl, zsingl, zcosil, zsinil, zcoshl * cnodm + zsinhl * snodm,
                                    snodm * zcoshl - cnodm * zsinhl, kC1l);

  d.zmol = std::fmod(4.7199672 + 0.22997150 * day - gam, kTwoPi);
  d.zmos = std::fmod(6.2565837 + 0.017201977 * day, kTwoPi);

  // Periodic coefficients.
  d.se2 = 2.0 * sun.s1 * sun.s6;
  d.se3 = 2.0 * sun.s1 * sun.s7;
  d.si2 = 2.0 * sun.s2 * sun.z12;
  d.si3 = 2.0 * sun.s2 * (sun.z13 - sun.z11);
  d.sl2 = -2.0 * sun.s3 * sun.z2;
  d.sl3 = -2.0 * sun.s3 * (sun.z3 - sun.z1);
  d.sl4 = -2.0 * sun.s3 * (-21.0 - 9.0 * g.emsq) * kZes;
  d.sgh2 = 2.0 * sun.s4 * sun.z32;
  d.sgh3 = 2.0 * sun.s4 * (sun.z33 - sun.z31);
  d.sgh4 = -18.0 * sun.s4 * kZes;
  d.sh2 = -2.0 * sun.s2 * sun.z22;
  d.sh3 = -2.0 * sun.s2 * (sun.z23 - sun.z21);

  d.ee2 = 2.0 * moon.s1 * moon.s6;
  d.e3 = 2.0 * moon.s1 * moon.s7;
  d.xi2 = 2.0 * moon.s2 * moon.z12;
  d.xi3 = 2.0 * moon.s2 * (moon.z13 - moon.z11);
  d.xl2 = -2.0 * moon.s3 * moon.z2;
  d.xl3 = -2.0 * moon.s3 * (moon.z3 - moon.z1);
  d.xl4 = -2.0 * moon.s3 * (-21.0 - 9.0 * g.emsq) * kZel;
  d.xgh2 = 2.0 * moon.s4 * moon.z32;
  d.xgh3 = 2.0 * moon.s4 * (moon.z33 - moon.z31);
  d.xgh4 = -18.0 * moon.s4 * kZel;
  d.xh2 = -2.0 * moon.s2 * moon.z22;
  d.xh3 = -2.0 * moon.s2 * (moon.z23 - moon.z21);

  // Secular rates. Near the equator the node terms, which divide by sin i, are left
  // out.
  const bool low_incl = inclo < kLowIncl || inclo > kPiExact - kLowIncl;
  const double ses = sun.s1 * kZns * sun.s5;
  const double sis = sun.s2 * kZns * (sun.z11 + sun.z13);
  const double sls = -kZns * sun.s3 * (sun.z1 + sun.z3 - 14.0 - 6.0 * g.emsq);
  const double sghs = sun.s4 * kZns * (sun.z31 + sun.z33 - 6.0);
  double shs = low_incl ? 0.0 : -kZns * sun.s2 * (sun.z21 + sun.z23);
  if (g.sinim != 0.0) shs = shs / g.sinim;
  const double sgs = sghs - g.cosim * shs;

  d.dedt = ses + moon.s1 * kZnl * moon.s5;
  d.didt = sis + moon.s2 * kZnl * (moon.z11 + moon.z13);
  d.dmdt = sls - kZnl * moon.s3 * (moon.z1 + moon.z3 - 14.0 - 6.0 * g.emsq);
  const double sghl = moon.s4 * kZnl * (moon.z31 + moon.z33 - 6.0);
  const double shll = low_incl ? 0.0 : -kZnl * moon.s2 * (moon.z21 + moon.z23);
  d.domdt = sgs + sghl;
  d.dnodt = shs;
  if (g.sinim != 0.0) {
    d.domdt = d.domdt - g.cosim / g.sinim * shll;
    d.dnodt = d.dnodt + shll / g.sinim;
  }

  // Resonance: a day's orbit (mean motion between 0.8 and 1.2 rev/day), or a
  // half-day's one (1.89 to 2.12 rev/day) with an eccentricity of 0.5 or more.
  if (no < 0.0052359877 && no > 0.0034906585) d.irez = Resonance::kSynchronous;
  if (no >= 8.26e-3 && no <= 9.24e-3 && ecco >= 0.5) d.irez = Resonance::kHalfDay;
  if (d.irez == Resonance::kNone) return;

  d.gsto = gmst(in.epoch_jd);
  const double theta = d.gsto;
  const double aonv = std::pow(no / kXke, 2.0 / 3.0);
  const double sinim = g.sinim, cosim = g.cosim;
  const double xpidot = d.omgdot + d.xnodot;

  if (d.irez == Resonance::kHalfDay) {
    const double cosisq = cosim * cosim;
    const double em = ecco;
    const double emsq = g.emsq;
    const double eoc = em * emsq;
    const double g201 = -0.306 - (em - 0.64) * 0.440;
    double g211, g310, g322, g410, g422, g520, g521, g532, g533;
    if (em <= 0.65) {
      g211 = 3.616 - 13.2470 * em + 16.2900 * emsq;
      g310 = -19.302 + 117.3900 * em - 228.4190 * emsq + 156.5910 * eoc;
      g322 = -18.9068 + 109.7927 * em - 214.6334 * emsq + 146.5816 * eoc;
      g410 = -41.122 + 242.6940 * em - 471.0940 * emsq + 313.9530 * eoc;
      g422 = -146.407 + 841.8800 * em - 1629.014 * emsq + 1083.4350 * eoc;
      g520 = -532.114 + 3017.977 * em - 5740.032 * emsq + 3708.2760 * eoc;
    } else {
      g211 = -72.099 + 331.819 * em - 508.738 * emsq + 266.724 * eoc;
      g310 = -346.844 + 1582.851 * em - 2415.925 * emsq + 1246.113 * eoc;
      g322 = -342.585 + 1554.908 * em - 2366.899 * emsq + 1215.972 * eoc;
      g410 = -1052.797 + 4758.686 * em - 7193.992 * emsq + 3651.957 * eoc;
      g422 = -3581.690 + 16178.110 * em - 24462.770 * emsq + 12422.520 * eoc;
      if (em > 0.715) g520 = -5149.66 + 29936.92 * em - 54087.36 * emsq + 31324.56 * eoc;
      else g520 = 1464.74 - 4664.75 * em + 3763.64 * emsq;
    }
    if (em < 0.7) {
      g533 = -919.22770 + 4988.6100 * em - 9064.7700 * emsq + 5542.21 * eoc;
      g521 = -822.71072 + 4568.6173 * em - 8491.4146 * emsq + 5337.524 * eoc;
      g532 = -853.66600 + 4690.2500 * em - 8624.7700 * emsq + 5341.4 * eoc;
    } else {
      g533 = -37995.780 + 161616.52 * em - 229838.20 * emsq + 109377.94 * eoc;
      g521 = -51752.104 + 218913.95 * em - 309468.16 * emsq + 146349.42 * eoc;
      g532 = -40023.880 + 170470.89 * em - 242699.48 * emsq + 115605.82 * eoc;
    }
    const double sini2 = sinim * sinim;
    const double f220 = 0.75 * (1.0 + 2.0 * cosim + cosisq);
    const double f221 = 1.5 * sini2;
    const double f321 = 1.875 * sinim * (1.0 - 2.0 * cosim - 3.0 * cosisq);
    const double f322 = -1.875 * sinim * (1.0 + 2.0 * cosim - 3.0 * cosisq);
    const double f441 = 35.0 * sini2 * f220;
    const double f442 = 39.3750 * sini2 * sini2;
    const double f522 =
        9.84375 * sinim * (sini2 * (1.0 - 2.0 * cosim - 5.0 * cosisq) + 0.33333333 * (-2.0 + 4.0 * cosim + 6.0 * cosisq));
    const double f523 = sinim * (4.92187512 * sini2 * (-2.0 - 4.0 * cosim + 10.0 * cosisq) +
                                 6.56250012 * (1.0 + 2.0 * cosim - 3.0 * cosisq));
    const double f542 = 29.53125 * sinim * (2.0 - 8.0 * cosim + cosisq * (-12.0 + 8.0 * cosim + 10.0 * cosisq));
    const double f543 = 29.53125 * sinim * (-2.0 - 8.0 * cosim + cosisq * (12.0 + 8.0 * cosim - 10.0 * cosisq));
    const double xno2 = no * no;
    const double ainv2 = aonv * aonv;
    double temp1 = 3.0 * xno2 * ainv2;
    double temp = temp1 * kRoot22;
    d.d2201 = temp * f220 * g201;
    d.d2211 = temp * f221 * g211;
    temp1 = temp1 * aonv;
    temp = temp1 * kRoot32;
    d.d3210 = temp * f321 * g310;
    d.d3222 = temp * f322 * g322;
    temp1 = temp1 * aonv;
    temp = 2.0 * temp1 * kRoot44;
    d.d4410 = temp * f441 * g410;
    d.d4422 = temp * f442 * g422;
    temp1 = temp1 * aonv;
    temp = temp1 * kRoot52;
    d.d5220 = temp * f522 * g520;
    d.d5232 = temp * f523 * g532;
    temp = 2.0 * temp1 * kRoot54;
    d.d5421 = temp * f542 * g521;
    d.d5433 = temp * f543 * g533;
    d.xlamo = std::fmod(in.xmo + in.xnodeo + in.xnodeo - theta - theta, kTwoPi);
    d.xfact = d.xmdot + d.dmdt + 2.0 * (d.xnodot + d.dnodt - kRptim) - no;
  } else {
    const double emsq = g.emsq;
    const double g200 = 1.0 + emsq * (-2.5 + 0.8125 * emsq);
    const double g310 = 1.0 + 2.0 * emsq;
    const double g300 = 1.0 + emsq * (-6.0 + 6.60937 * emsq);
    const double f220 = 0.75 * (1.0 + cosim) * (1.0 + cosim);
    const double f311 = 0.9375 * sinim * sinim * (1.0 + 3.0 * cosim) - 0.75 * (1.0 + cosim);
    double f330 = 1.0 + cosim;
    f330 = 1.875 * f330 * f330 * f330;
    const double del1 = 3.0 * no * no * aonv * aonv;
    d.del2 = 2.0 * del1 * f220 * g200 * kQ22;
    d.del3 = 3.0 * del1 * f330 * g300 * kQ33 * aonv;
    d.del1 = del1 * f311 * g310 * kQ31 * aonv;
    d.xlamo = std::fmod(in.xmo + in.xnodeo + in.omegao - theta, kTwoPi);
    d.xfact = d.xmdot + xpidot - kRptim + d.dmdt + d.domdt + d.dnodt - no;
  }

  d.ahead.push_back({d.xlamo, no});
  d.behind.push_back({d.xlamo, no});
  fill_checkpoints(d, in.omegao, d.omgdot, kStep, d.ahead);
  fill_checkpoints(d, in.omegao, d.omgdot, -kStep, d.behind);
}

int sgp4_deep(double tsince, const Sgp4Input& in, const Sgp4Coef& c, const DeepSpaceCoef& d, double pos[3]) {
  const double t = tsince;
  pos[0] = pos[1] = pos[2] = 0.0;
  // Also keeps the resonance integrator's steps to a bounded number.
  if (!(std::fabs(t) < kFarFromEpoch)) return kSgp4FarFromEpoch;

  // Secular gravity and drag (the simple form: deep-space orbits fly high).
  const double t2 = t * t;
  double mm = in.xmo + d.xmdot * t;
  double argpm = in.omegao + d.omgdot * t;
  double nodem = in.xnodeo + d.xnodot * t + d.xnodcf * t2;
  const double tempa = 1.0 - d.c1 * t;
  const double tempe = in.bstar * d.c4 * t;
  const double templ = d.t2cof * t2;

  // Secular lunar-solar terms.
  double em = in.eo + d.dedt * t;
  double inclm = in.xincl + d.didt * t;
  argpm += d.domdt * t;
  nodem += d.dnodt * t;
  mm += d.dmdt * t;

  // Resonance: the integrated mean motion and longitude replace the mean anomaly.
  double nm = c.xnodp;
  if (d.irez != Resonance::kNone) {
    const double theta = std::fmod(d.gsto + t * kRptim, kTwoPi);
    const ResonanceAt res = resonance_at(d, in.omegao, d.omgdot, t);
    nm = res.nm;
    if (d.irez == Resonance::kSynchronous) mm = res.xl - nodem - argpm + theta;
    else mm = res.xl - 2.0 * nodem + 2.0 * theta;
  }
  if (!(nm > 0.0)) return kSgp4BadMeanMotion;

  const double am = std::pow(kXke / nm, 2.0 / 3.0) * tempa * tempa;
  em -= tempe;
  if (!(em < 1.0 && em >= -0.001)) return kSgp4BadEccentricity;
  if (em < 1e-6) em = 1e-6;
  mm += c.xnodp * templ;
  double xlm = mm + argpm + nodem;
  nodem = std::fmod(nodem, kTwoPi);
  argpm = std::fmod(argpm, kTwoPi);
  xlm = std::fmod(xlm, kTwoPi);
  mm = std::fmod(xlm - argpm - nodem, kTwoPi);

  // Long-period lunar-solar periodics.
  const BodyPhase ps = body_phase(d.zmos + kZns * t, kZes);
  const BodyPhase pm = body_phase(d.zmol + kZnl * t, kZel);
  const double pe = (d.se2 * ps.f2 + d.se3 * ps.f3) + (d.ee2 * pm.f2 + d.e3 * pm.f3);
  const double pinc = (d.si2 * ps.f2 + d.si3 * ps.f3) + (d.xi2 * pm.f2 + d.xi3 * pm.f3);
  const double pl = (d.sl2 * ps.f2 + d.sl3 * ps.f3 + d.sl4 * ps.sinzf) + (d.xl2 * pm.f2 + d.xl3 * pm.f3 + d.xl4 * pm.sinzf);
  double pgh = (d.sgh2 * ps.f2 + d.sgh3 * ps.f3 + d.sgh4 * ps.sinzf) +
               (d.xgh2 * pm.f2 + d.xgh3 * pm.f3 + d.xgh4 * pm.sinzf);
  double ph = (d.sh2 * ps.f2 + d.sh3 * ps.f3) + (d.xh2 * pm.f2 + d.xh3 * pm.f3);

  double xincp = inclm + pinc;
  double ep = em + pe;
  double argpp = argpm, nodep = nodem, mp = mm;
  double sinip = std::sin(xincp);
  double cosip = std::cos(xincp);
  if (xincp >= kLyddaneIncl) {
    ph = ph / sinip;
    pgh = pgh - cosip * ph;
    argpp += pgh;
    nodep += ph;
    mp += pl;
  } else {
    // Lyddane's form: the node through the components of the orbit normal, which
    // stay defined at zero inclination.
    const double sinop = std::sin(nodep);
    const double cosop = std::cos(nodep);
    const double alfdp = sinip * sinop + (ph * cosop + pinc * cosip * sinop);
    const double betdp = sinip * cosop + (-ph * sinop + pinc * cosip * cosop);
    nodep = std::fmod(nodep, kTwoPi);
    const double xls = mp + argpp + cosip * nodep + (pl + pgh - pinc * nodep * sinip);
    const double xnoh = nodep;
    nodep = std::atan2(alfdp, betdp);
    // atan2 answers in -pi..pi: stay on the side of the unperturbed node.
    if (std::fabs(xnoh - nodep) > kPiExact) nodep += nodep < xnoh ? kTwoPi : -kTwoPi;
    mp += pl;
    argpp = xls - mp - cosip * nodep;
  }
  // The periodics can carry a near-equatorial orbit through the equator plane.
  if (xincp < 0.0) {
    xincp = -xincp;
    nodep += kPiExact;
    argpp -= kPiExact;
    sinip = std::sin(xincp);
    cosip = std::cos(xincp);
  }
  if (!(ep >= 0.0 && ep <= 1.0)) return kSgp4PerturbedEccentricity;

  // Long-period gravity periodics, from the perturbed inclination.
  const double aycof = kA3ovk2Quarter * sinip;
  const double cos_plus_1 = std::fabs(cosip + 1.0) > 1.5e-12 ? 1.0 + cosip : 1.5e-12;
  const double xlcof = kA3ovk2Eighth * sinip * (3.0 + 5.0 * cosip) / cos_plus_1;
  const double axnl = ep * std::cos(argpp);
  const double temp = 1.0 / (am * (1.0 - ep * ep));
  const double aynl = ep * std::sin(argpp) + temp * aycof;
  const double xl = mp + argpp + nodep + temp * xlcof * axnl;

  // Kepler's equation for E + omega by Newton's method, each step held below 0.95 rad
  // so that a very eccentric orbit cannot overshoot.
  const double u = std::fmod(xl - nodep, kTwoPi);
  double eo1 = u, sineo1 = 0, coseo1 = 1;
  bool converged = false;
  for (int i = 0; i < kKeplerIterations && !converged; ++i) {
    sineo1 = std::sin(eo1);
    coseo1 = std::cos(eo1);
    double step = (u - aynl * coseo1 + axnl * sineo1 - eo1) / (1.0 - coseo1 * axnl - sineo1 * aynl);
    if (std::fabs(step) >= 0.95) step = step > 0.0 ? 0.95 : -0.95;
    eo1 += step;
    converged = std::fabs(step) < 1e-12;
  }
  if (!converged) return kSgp4NoConvergence;

  // Short-period preliminaries.
  const double ecose = axnl * coseo1 + aynl * sineo1;
  const double esine = axnl * sineo1 - aynl * coseo1;
  const double el2 = axnl * axnl + aynl * aynl;
  const double plat = am * (1.0 - el2);
  if (plat < 0.0) return kSgp4NegativeSemiLatus;
  const double rl = am * (1.0 - ecose);
  const double betal = std::sqrt(1.0 - el2);
  const double esine_b = esine / (1.0 + betal);
  const double sinu = am / rl * (sineo1 - aynl - axnl * esine_b);
  const double cosu = am / rl * (coseo1 - axnl + aynl * esine_b);
  double su = std::atan2(sinu, cosu);
  const double sin2u = (cosu + cosu) * sinu;
  const double cos2u = 1.0 - 2.0 * sinu * sinu;
  const double temp1 = kCk2 / plat;
  const double temp2 = temp1 / plat;

  // Short-period periodics, with the inclination factors of the perturbed inclination.
  const double cosisq = cosip * cosip;
  const double con41 = 3.0 * cosisq - 1.0;
  const double x1mth2 = 1.0 - cosisq;
  const double x7thm1 = 7.0 * cosisq - 1.0;
  const double mrt = rl * (1.0 - 1.5 * temp2 * betal * con41) + 0.5 * temp1 * x1mth2 * cos2u;
  if (mrt < 1.0) return kSgp4Decayed;
  su -= 0.25 * temp2 * x7thm1 * sin2u;
  const double xnode = nodep + 1.5 * temp2 * cosip * sin2u;
  const double xinc = xincp + 1.5 * temp2 * cosip * sinip * cos2u;

  return sgp4_detail::place(mrt, std::sin(su), std::cos(su), std::sin(xnode), std::cos(xnode), std::sin(xinc),
                            std::cos(xinc), am, em, pos);
}

}  // namespace tarvex
