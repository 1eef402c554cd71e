// SGP4 initialisation and the near-earth propagation; sets of long period go on to
// orbit/sgp4_deep.cpp.
#include "orbit/sgp4.h"

#include <atomic>
#include <cmath>

#include "orbit/angles.h"
#include "orbit/sgp4_constants.h"
#include "orbit/sgp4_deep.h"
#include "orbit/sgp4_shared.h"

namespace tarvex {
namespace {

using namespace sgp4_const;

// Periods from this many minutes on get the deep-space terms.
constexpr double kDeepSpacePeriod = 225.0;

std::atomic<bool> g_deep_space{true};

struct SinCos {
  double s, c;
};

SinCos sin_cos(double x) {
  SinCos r;
#if defined(__GLIBC__)
  ::sincos(x, &r.s, &r.c);  // one call for both
#else
  r.s = std::sin(x);
  r.c = std::cos(x);
#endif
  return r;
}

// Sine and cosine of a + d from those of a. The propagation's corrections are tiny
// angles, for which a short series is exact to the last bit and far cheaper than
// another pair of library calls; larger steps take the library.
SinCos turn(SinCos a, double d) {
  SinCos sd;
  if (std::fabs(d) < 0.05) {
    const double d2 = d * d;
    sd.s = d * (1.0 - d2 * (1.0 / 6) * (1.0 - d2 * (1.0 / 20) * (1.0 - d2 * (1.0 / 42) * (1.0 - d2 * (1.0 / 72)))));
    sd.c = 1.0 - d2 * 0.5 * (1.0 - d2 * (1.0 / 12) * (1.0 - d2 * (1.0 / 30) * (1.0 - d2 * (1.0 / 56))));
  } else {
    sd = sin_cos(d);
  }
  return {a.s * sd.c + a.c * sd.s, a.c * sd.c - a.s * sd.s};
}

}  // namespace

double fmod2p(double x) {
  // The truncated quotient keeps the dividend's sign like fmod, and costs a fraction of
  // it; the difference is a few 1e-16 of the angle.
  double r = x - kTwoPiExact * std::trunc(x * (1.0 / kTwoPiExact));
  if (r > kPiExact) r -= kTwoPiExact;
  else if (r < -kPiExact) r += kTwoPiExact;
  return r;
}

void sgp4_init(const Sgp4Input& in, Sgp4Coef& c) {
  c = Sgp4Coef{};

  // Recover the original mean motion and semi-major axis from the Brouwer elements.
  const double a1 = std::pow(kXke / in.xno, 2.0 / 3.0);
  c.cosio = std::cos(in.xincl);
  const double theta2 = c.cosio * c.cosio;
  c.x3thm1 = 3.0 * theta2 - 1.0;
  const double eosq = in.eo * in.eo;
  const double betao2 = 1.0 - eosq;
  const double betao = std::sqrt(betao2);
  const double del1 = kCk2x1_5 * c.x3thm1 / (betao2 * betao) / (a1 * a1);
  const double ao = a1 * (1.0 - del1 * (1.0 / 3.0 + del1 * (1.0 + 134.0 / 81.0 * del1)));
  const double delo = kCk2x1_5 * c.x3thm1 / (betao2 * betao) / (ao * ao);
  c.xnodp = in.xno / (1.0 + delo);
  c.aodp = ao / (1.0 - delo);

  // Atmosphere parameters move down for perigees below 156 km.
  const sgp4_detail::Atmosphere atm = sgp4_detail::atmosphere_for((c.aodp * (1.0 - in.eo) - 1.0) * kXkmper);
  const double s4 = atm.s4, qoms24 = atm.qoms24;

  const double pinvsq = 1.0 / (c.aodp * c.aodp * betao2 * betao2);
  const double tsi = 1.0 / (c.aodp - s4);
  c.eta = c.aodp * in.eo * tsi;
  const double etasq = c.eta * c.eta;
  const double eeta = in.eo * c.eta;
  const double psisq = std::fabs(1.0 - etasq);
  const double coef = qoms24 * std::pow(tsi, 4);
  const double coef1 = coef / std::pow(psisq, 3.5);

  const double c2 = coef1 * c.xnodp *
                    (c.aodp * (1.0 + 1.5 * etasq + eeta * (4.0 + etasq)) +
                     kCk2x0_75 * tsi / psisq * c.x3thm1 * (8.0 + 3.0 * etasq * (8.0 + etasq)));
  c.c1 = in.bstar * c2;
  c.sinio = std::sin(in.xincl);
  c.x1mth2 = 1.0 - theta2;

  c.c4 = 2.0 * c.xnodp * coef1 * c.aodp * betao2 *
         (c.eta * (2.0 + 0.5 * etasq) + in.eo * (0.5 + 2.0 * etasq) -
          kCk2x2 * tsi / (c.aodp * psisq) *
              (-3.0 * c.x3thm1 * (1.0 - 2.0 * eeta + etasq * (1.5 - 0.5 * eeta)) +
               0.75 * c.x1mth2 * (2.0 * etasq - eeta * (1.0 + etasq)) * std::cos(2.0 * in.omegao)));

  // Secular rates of mean anomaly, perigee and node.
  const double theta4 = theta2 * theta2;
  const double temp1 = kCk2x3 * pinvsq * c.xnodp;
  const double temp2 = temp1 * kCk2 * pinvsq;
  const double temp3 = kCk4x1_25 * pinvsq * pinvsq * c.xnodp;
  c.xmdot = c.xnodp + 0.5 * temp1 * betao * c.x3thm1 +
            0.0625 * temp2 * betao * (13.0 - 78.0 * theta2 + 137.0 * theta4);
  const double x1m5th = 1.0 - 5.0 * theta2;
  c.omgdot = -0.5 * temp1 * x1m5th + 0.0625 * temp2 * (7.0 - 114.0 * theta2 + 395.0 * theta4) +
             temp3 * (3.0 - 36.0 * theta2 + 49.0 * theta4);
  const double xhdot1 = -temp1 * c.cosio;
  c.xnodot = xhdot1 + (0.5 * temp2 * (4.0 - 19.0 * theta2) + 2.0 * temp3 * (3.0 - 7.0 * theta2)) * c.cosio;
  c.xnodcf = 3.5 * betao2 * xhdot1 * c.c1;
  c.t2cof = 1.5 * c.c1;
  c.x7thm1 = 7.0 * theta2 - 1.0;

  c.isimp = (c.aodp * (1.0 - in.eo) < kSimplePerigee) ? 1 : 0;

  if (c.isimp == 0) {
    const double c1sq = c.c1 * c.c1;
    c.delmo = std::pow(1.0 + c.eta * std::cos(in.xmo), 3);
    c.d2 = 4.0 * c.aodp * tsi * c1sq;
    const double temp = c.d2 * tsi * c.c1 / 3.0;
    c.d3 = (17.0 * c.aodp + s4) * temp;
    c.d4 = 0.5 * temp * c.aodp * tsi * (221.0 * c.aodp + 31.0 * s4) * c.c1;
    c.t3cof = c.d2 + 2.0 * c1sq;
    c.t4cof = 0.25 * (3.0 * c.d3 + c.c1 * (12.0 * c.d2 + 10.0 * c1sq));
    c.t5cof = 0.2 * (3.0 * c.d4 + 12.0 * c.c1 * c.d3 + 6.0 * c.d2 * c.d2 + 15.0 * c1sq * (2.0 * c.d2 + c1sq));
    c.sinmo = std::sin(in.xmo);
    // Both terms divide by the eccentricity: a near-circular orbit goes without them.
    if (in.eo >= 0.0001) {
      const double c3 = coef * tsi * kA3ovk2 * c.xnodp * c.sinio / in.eo;
      c.omgcof = in.bstar * c3 * std::cos(in.omegao);
      c.xmcof = -2.0 / 3.0 * coef * in.bstar / eeta;
    }
  }

  // Long-period factors of the propagation that depend on the inclination only.
  c.aycof = kA3ovk2Quarter * c.sinio;
  c.xlcof = kA3ovk2Eighth * c.sinio * (3.0 + 5.0 * c.cosio) / (1.0 + c.cosio);

  c.c5 = 2.0 * coef1 * c.aodp * betao2 * (1.0 + 2.75 * (etasq + eeta) + eeta * etasq);

  // The period from the recovered mean motion decides. A set that is no orbit at all
  // (mean motion not positive, eccentricity outside 0 .. 1) is left to the near-earth
  // propagation, which refuses it with its reason.
  if (c.xnodp > 0.0 && kTwoPiExact / c.xnodp >= kDeepSpacePeriod && in.eo >= 0.0 && in.eo < 1.0) {
    auto deep = std::make_shared<DeepSpaceCoef>();
    deep_space_init(in, c, *deep);
    c.deep = std::move(deep);
  }
}

void set_deep_space(bool on) { g_deep_space.store(on, std::memory_order_relaxed); }

bool deep_space() { return g_deep_space.load(std::memory_order_relaxed); }

const char* sgp4_status_text(int status) {
  switch (status) {
    case kSgp4Ok: return "ok";
    case kSgp4PerigeeInside: return "perigee inside the Earth";
    case kSgp4OrbitInside: return "orbit inside the Earth";
    case kSgp4NegativeSma:
    case kSgp4Decayed: return "decayed";
    case kSgp4NearlyParabolic: return "nearly parabolic orbit";
    case kSgp4NoConvergence: return "no solution of Kepler's equation";
    case kSgp4BadEccentricity: return "eccentricity out of range";
    case kSgp4BadMeanMotion: return "mean motion not positive";
    case kSgp4NegativeSemiLatus: return "semi-latus rectum negative";
    case kSgp4PerturbedEccentricity: return "eccentricity out of range by the lunar-solar terms";
    case kSgp4FarFromEpoch: return "too far from the epoch";
    default: return "propagation failed";
  }
}

int sgp4(double tsince, const Sgp4Input& in, const Sgp4Coef& c, double pos[3]) {
  if (c.deep && deep_space()) [[unlikely]] return sgp4_deep(tsince, in, c, *c.deep, pos);
  const double t = tsince;
  pos[0] = pos[1] = pos[2] = 0.0;
  // Written so that no number (NaN) fails too. The set's own eccentricity first: one of
  // 1 or more leaves the derived mean motion without a number.
  if (!(in.eo < 1.0 && in.eo >= -0.001)) return kSgp4BadEccentricity;
  if (!(c.xnodp > 0.0)) return kSgp4BadMeanMotion;

  // Secular gravity and atmospheric drag.
  const double xmdf = in.xmo + c.xmdot * t;
  double omega = in.omegao + c.omgdot * t;
  const double tsq = t * t;
  const double xnode = in.xnodeo + c.xnodot * t + c.xnodcf * tsq;
  double tempa = 1.0 - c.c1 * t;
  double tempe = in.bstar * c.c4 * t;
  double templ = c.t2cof * tsq;
  double xmp = xmdf;
  const SinCos m = sin_cos(xmdf);
  SinCos sc_xmp = m;
  if (c.isimp == 0) {
    const double delomg = c.omgcof * t;
    const double eta_term = 1.0 + c.eta * m.c;
    const double delm = c.xmcof * (eta_term * eta_term * eta_term - c.delmo);
    const double temp = delomg + delm;
    xmp = xmdf + temp;
    omega -= temp;
    const double tcube = tsq * t;
    const double tfour = t * tcube;
    tempa -= c.d2 * tsq + c.d3 * tcube + c.d4 * tfour;
    sc_xmp = turn(m, temp);
    tempe += in.bstar * c.c5 * (sc_xmp.s - c.sinmo);
    templ += c.t3cof * tcube + tfour * (c.t4cof + t * c.t5cof);
  }
  double a = c.aodp * tempa * tempa;
  if (tempa < 0) a = -a;
  double e = in.eo - tempe;
  if (!(e < 1.0 && e >= -0.001)) return kSgp4BadEccentricity;
  if (e < 1e-6) e = 1e-6;
  const double xl = xmp + omega + xnode + c.xnodp * templ;

  // Long-period periodics.
  const SinCos om = sin_cos(omega);
  const double inv_beta2_a = 1.0 / (a * (1.0 - e * e));
  const double axn = e * om.c;
  const double ayn = e * om.s + c.aycof * inv_beta2_a;
  const double xlt = xl + c.xlcof * inv_beta2_a * axn;

  int status = kSgp4Ok;
  if (a < 0) status = kSgp4NegativeSma;
  if (axn * axn + ayn * ayn > 0.999999) status = kSgp4NearlyParabolic;
  if (status != kSgp4Ok) return status;

  // Kepler's equation for E + omega.
  const double capu = fmod2p(xlt - xnode);
  double ecc_anom = capu;
  // capu is xmp + omega plus the drag and long-period terms: its sine and cosine follow
  // from those already at hand.
  const SinCos m_om = {sc_xmp.s * om.c + sc_xmp.c * om.s, sc_xmp.c * om.c - sc_xmp.s * om.s};
  SinCos ea = turn(m_om, c.xnodp * templ + c.xlcof * inv_beta2_a * axn);
  double ecose = 0, esine = 0;
  bool converged = false;
  for (int i = 0; i < 10; ++i) {
    ecose = axn * ea.c + ayn * ea.s;
    esine = axn * ea.s - ayn * ea.c;
    const double f = capu - ecc_anom + esine;
    if (std::fabs(f) < 1e-12) {
      converged = true;
      break;
    }
    // Newton's step f / fdot bounds the first move; the step taken is the second-order
    // one, f / (fdot + esine * (f / fdot) / 2), written with a single division.
    const double fdot = 1.0 - ecose;  // > 0: the eccentricity is below 1 here
    double step;
    const double limit = 1.25 * std::fabs(e);
    if (i == 0 && f > limit * fdot) {
      step = limit;
    } else if (i == 0 && f < -limit * fdot) {
      step = -limit;
    } else {
      step = f * fdot / (fdot * fdot + 0.5 * esine * f);
    }
    ecc_anom += step;
    ea = std::fabs(step) < 0.05 ? turn(ea, step) : sin_cos(ecc_anom);
  }
  if (!converged) return kSgp4NoConvergence;

  // Short-period preliminaries.
  const double elsq = axn * axn + ayn * ayn;
  const double pl = a * (1.0 - elsq);
  if (pl < 0.0) return kSgp4NegativeSemiLatus;
  const double r = a * (1.0 - ecose);
  const double beta = std::sqrt(1.0 - elsq);
  const double a_r = a / r;
  const double esine_b = esine / (1.0 + beta);
  const double cosu = a_r * (ea.c - axn + ayn * esine_b);
  const double sinu = a_r * (ea.s - ayn - axn * esine_b);
  const double sin2u = 2.0 * sinu * cosu;
  const double cos2u = 2.0 * cosu * cosu - 1.0;
  const double inv_pl = 1.0 / pl;
  const double stemp1 = kCk2 * inv_pl;
  const double stemp2 = stemp1 * inv_pl;

  // Short-period periodics, as small turns of the argument of latitude u, the node and
  // the inclination.
  const double rk = r * (1.0 - 1.5 * stemp2 * beta * c.x3thm1) + 0.5 * stemp1 * c.x1mth2 * cos2u;
  // Below the surface the satellite has come down (or never flew, with a mean motion
  // too high for any orbit): no position.
  if (rk < 1.0) return kSgp4Decayed;
  const double inv_u_len = 1.0 / std::sqrt(sinu * sinu + cosu * cosu);
  const SinCos uk = turn({sinu * inv_u_len, cosu * inv_u_len}, -0.25 * stemp2 * c.x7thm1 * sin2u);
  const SinCos nodek = turn(sin_cos(xnode), 1.5 * stemp2 * c.cosio * sin2u);
  const SinCos inclk = turn({c.sinio, c.cosio}, 1.5 * stemp2 * c.cosio * c.sinio * cos2u);

  return sgp4_detail::place(rk, uk.s, uk.c, nodek.s, nodek.c, inclk.s, inclk.c, a, e, pos);
}

}  // namespace tarvex
