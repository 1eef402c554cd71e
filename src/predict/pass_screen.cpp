// How the screened search proves what it skips.
//
// Exact elevations are floats rounded from a double, and the exact computation takes
// its angles from a single-precision position. A float comparison of two elevations, or
// of an elevation with a float threshold, is settled once the doubles behind them are
// known to lie on the right side with room for that rounding (2^-23, the float spacing
// of the widest elevations). Samples are sines: the sine is monotonic over elevations,
// and two elevations differ by at least as much as their sines.
//
// Between two seconds the elevation changes by at most the integral of v/rho, with v
// the satellite's speed relative to the turning Earth and rho its distance: seen from
// a point fixed on the Earth a direction turns no faster than that. With the distance
// shrinking at most at v, the change over tau seconds is at most ln(rho / (rho - v tau)).
// The speed bound comes from the set's mean elements (perigee speed of the orbit, its
// angular velocity against the Earth's, the secular drifts), with a tenth and 50 m/s
// to spare for the periodic terms.
//
// On the way up the search must know that no second is lower than the one before.
// Over a stretch of L seconds the mean slope follows from the samples at its two ends;
// the slope itself strays from that mean by at most A L, with A a bound on the
// elevation's second derivative. With c = sin(el) = r.u (r the unit vector towards the
// satellite, u the local vertical), el'' = c''/cos(el) + c el'^2/cos(el) and
// rho c'' = a.u - 2 c' rho' - c rho'', where a is the satellite's acceleration relative
// to the Earth (gravity, Coriolis, centrifugal), |c'| <= |el'|, |c'| <= v/rho and
// |rho''| <= v^2/rho + |a|; the rates el' and rho' are bounded by their means over the
// stretch and how far a rate can stray from its mean. A stretch whose smallest slope
// still exceeds the rounding rises second by second; the same bound carried past a
// sample tells how far ahead the elevation cannot reach a threshold.
//
// Far below the horizon: a satellite at most r_max from the Earth's centre is above
// elevation h only within acos(R cos h / r_max) - h of the observer (angle at the
// centre), allowing for the tilt of the local vertical from the radius; the angle to
// the satellite shrinks no faster than the satellite's direction and the observer turn,
// and the angle to the orbit's plane no faster than the Earth and the node.
#include "predict/pass_screen.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "orbit/angles.h"
#include "orbit/look_batch.h"
#include "orbit/sgp4.h"
#include "orbit/sgp4_constants.h"
#include "predict/pass_source.h"

namespace tarvex {
namespace {

constexpr double kUlp = 1.0 / 8388608.0;  // 2^-23
constexpr double kSlack = 1e-12;          // arithmetic of the exact sine and asin
constexpr double kMu = 398600.8;          // km^3/s^2, WGS-72
constexpr double kRe = kEarthRadiusKm;
constexpr double kEarthRate = 7.2921158553e-5 * 1.0001;  // rad/s, a hair above the sidereal rate used
constexpr double kFloatPart = 5.97e-8;    // single-precision share of a coordinate
constexpr double kVerticalTilt = 0.0035;  // rad: the local vertical from the radius (11.5' at most)
// rad: what else moves an exact elevation from the true one: its time, a Julian date
// rounded to some 40 microseconds (in which an elevation moves by 2e-6 rad at most), and
// the arithmetic of the exact computation.
constexpr double kJitter = 5e-6;
// The same for a direction that turns at most at a known rate (rad/s): the times of two
// seconds are each rounded by at most 40 microseconds (two roundings of half a step of
// a Julian date), so the interval between them is off by at most 80 (taken as 120); the
// arithmetic of the exact computation moves an elevation by far less than 1e-8 rad. A
// slow satellite far away (an orbit of hours, near its apogee) thus gets a margin
// hundreds of times narrower, and with it stretches that can be proven long before the
// top of its pass, instead of a second by second walk.
constexpr double kTimeRounding = 1.2e-4;  // s
constexpr double kArithmetic = 1e-8;      // rad
double jitter(double rate) { return std::min(kJitter, kArithmetic + kTimeRounding * rate); }
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr int kBlock = 16;                // seconds sampled at once near the top
constexpr std::int64_t kMinStretch = 4;   // shortest stretch a rise is proven over
constexpr double kMotionReach = 720.0;    // minutes a motion bound is used either side of its moment
constexpr double kJumpCap = 43200.0;      // s: no step goes further than that
const double kLn4 = std::log(4.0);

// A float threshold as limits on the sine of the elevation.
struct Level {
  float value;
  double ge, lt, gt, le;  // s - err >= ge: E >= value; s + err <= lt: E < value; ...
};

Level level(float t) {
  const double d = t;
  return {t, std::sin(d) + kSlack, std::sin(d - kUlp) - kSlack, std::sin(d + kUlp) + kSlack, std::sin(d) - kSlack};
}

// One second: its sample and, once needed, its exact look angles.
struct Probe {
  ElevationSample s;
  bool exact = false;
  LookAngles look;  // when exact: as the exact computation gives them
  bool usable() const { return !s.failed && s.err < 1.0; }

  // Bounds of the elevation (rad) from the sample, taken once: the arcsine of the sine's
  // bounds, from one arcsine and its steepest slope over them.
  double el_lo() const { bounds(); return lo_; }
  double el_hi() const { bounds(); return hi_; }

 private:
  void bounds() const {
    if (have_) return;
    have_ = true;
    const double top = std::fabs(s.sin_el) + s.err;
    if (top < 0.999) {
      const double mid = std::asin(s.sin_el);
      const double slack = s.err / std::sqrt(1.0 - top * top) + 1e-15;
      lo_ = mid - slack;
      hi_ = mid + slack;
    } else {
      lo_ = std::asin(std::max(-1.0, s.sin_el - s.err));
      hi_ = std::asin(std::min(1.0, s.sin_el + s.err));
    }
  }
  mutable bool have_ = false;
  mutable double lo_ = 0, hi_ = 0;
};

// What the set's orbit allows over a day either side of a moment.
struct Motion {
  double speed = kInf;  // km/s relative to the turning Earth
  double turn = kInf;   // rad/s: how fast the satellite's direction from the centre turns
  double r_min = 0;     // km from the Earth's centre
  double r_max = kInf;
  double a_hi = kInf;   // km: the largest semi-major axis in reach
  double drift = kInf;  // rad/s: secular turns of the orbit
  double reach = kInf;  // s: how long after its moment the bound holds (local bounds)
  bool steady = false;  // no failure of the propagation within reach
};

Motion motion_bound(const Sgp4Input& in, const Sgp4Coef& c, double t) {
  Motion m;
  double ta_lo = kInf, ta_hi = -kInf, e_hi = -kInf, lrate = 0;
  for (const double u : {t - 1440.0, t, t + 1440.0}) {
    const double u2 = u * u;
    const double ta = 1.0 - c.c1 * u - c.d2 * u2 - c.d3 * u2 * u - c.d4 * u2 * u2;
    ta_lo = std::min(ta_lo, ta);
    ta_hi = std::max(ta_hi, ta);
    e_hi = std::max(e_hi, std::fabs(in.eo - in.bstar * c.c4 * u));
    lrate = std::max(lrate, std::fabs(2.0 * c.t2cof * u) + std::fabs(3.0 * c.t3cof * u2) +
                                std::fabs(4.0 * c.t4cof * u2 * u) + std::fabs(5.0 * c.t5cof * u2 * u2));
  }
  // Sets past 225 minutes may be given lunar and solar terms: more room for them.
  const bool deep = !(kTwoPiExact / c.xnodp < 225.0);
  e_hi += c.isimp ? 0.0 : 2.0 * std::fabs(in.bstar * c.c5);
  // The model fails only when the satellite comes down to the Earth's radius: a perigee
  // 50 km up at the lowest keeps it clear (the periodic terms move it by a few km).
  const double e_model = e_hi + 0.005;
  e_hi += deep ? 0.02 : 0.001;
  if (!(ta_lo > 0.5) || !(e_hi < 0.99) || !(c.aodp > 0) || !(c.xnodp > 0)) return m;
  const double a_lo = c.aodp * ta_lo * ta_lo * kRe * (deep ? 0.99 : 0.999);
  const double a_hi = c.aodp * ta_hi * ta_hi * kRe * (deep ? 1.01 : 1.001);
  const double p_lo = a_lo * (1.0 - e_hi * e_hi);
  const double rp = a_lo * (1.0 - e_hi), ra = a_hi * (1.0 + e_hi);
  const double om_max = std::sqrt(kMu * p_lo) / (rp * rp);
  const double om_min = std::sqrt(kMu * a_hi * (1.0 - e_hi * e_hi)) / (ra * ra);
  const double cos_i = std::cos(std::min(kTwoPiExact / 2, std::acos(std::clamp(c.cosio, -1.0, 1.0)) + (deep ? 0.02 : 0.001)));
  const auto against_earth = [&](double om) {
    return std::sqrt(std::max(0.0, om * om + kEarthRate * kEarthRate - 2.0 * om * kEarthRate * cos_i));
  };
  const double w = std::max(against_earth(om_max), against_earth(om_min));
  const double drift = (std::fabs(c.omgdot) + std::fabs(c.xnodot) + std::fabs(c.xmdot - c.xnodp) + c.xnodp * lrate) / 60.0;
  const double vr = e_hi * std::sqrt(kMu / p_lo);
  m.speed = 1.1 * (vr + ra * (w + drift)) + 0.05;
  m.turn = 1.1 * (om_max + drift);
  m.r_max = 1.01 * ra + 10.0;
  m.r_min = 0.99 * rp - 10.0;
  m.a_hi = a_hi;
  m.drift = drift;
  m.steady = c.aodp * ta_lo * ta_lo * kRe * (1.0 - e_model) > kRe + 50.0;
  if (!std::isfinite(m.speed) || !std::isfinite(m.r_max) || !(m.r_min > 0)) m = Motion{};
  return m;
}

// The bound of an eccentric orbit where it is now, at radius r0: while the satellite
// stays above half that radius its speed is at most what the orbit's energy allows
// there (plus the Earth's turn), and it cannot fall below half the radius sooner than
// that speed takes it. Near apogee this is far below the speed at perigee.
Motion local_motion(const Motion& m, double r0) {
  if (!(m.speed < 1e6) || !(r0 > 0)) return m;
  // Where half the radius is below the lowest the orbit goes, the whole orbit's bound
  // is the better one, and it holds without limit of time.
  const double floor = 0.5 * r0;
  if (floor <= m.r_min) return m;
  Motion l = m;
  const double v_in = std::sqrt(kMu * (2.0 / floor - 1.0 / m.a_hi));
  l.speed = std::min(m.speed, 1.1 * v_in + kEarthRate * m.r_max + 0.05);
  l.turn = std::min(m.turn, 1.1 * std::sqrt(kMu * m.a_hi) / (floor * floor) + 1.1 * m.drift);
  l.r_min = floor;
  l.reach = (r0 - floor) / l.speed;
  if (!std::isfinite(l.speed) || !std::isfinite(l.turn) || !(l.reach >= 0)) return m;
  return l;
}

// How an elevation must stay relative to a threshold.
enum class Stay { kBelow, kAtMost, kAtLeast, kAbove };

class Screen {
 public:
  Screen(const GeoPos& observer, const KeplerSet& k) : sampler_(k, observer), exact_{k, observer}, k_(k) {}

  bool usable() const { return sampler_.usable(); }

  Probe at(std::int64_t when) const {
    Probe p;
    sampler_.sample(when, 1, 1, &p.s);
    settle_failed(p);
    return p;
  }
  void block(std::int64_t first, int n, Probe* out) const {
    ElevationSample s[kBlock];
    sampler_.sample(first, 1, n, s);
    for (int i = 0; i < n; ++i) {
      out[i] = Probe{};
      out[i].s = s[i];
      settle_failed(out[i]);
    }
  }

  void make_exact(Probe& p, std::int64_t when) const {
    if (p.exact) return;
    p.look = LookAngles{};
    exact_.look(when, p.look);
    p.exact = true;
  }
  void position(std::int64_t when, GeoPos& out) const { exact_.position(when, out); }

  // E >= level, E < level, E > level, E <= level: the answers of the exact comparison.
  bool ge(Probe& p, std::int64_t when, const Level& l) const {
    if (!p.exact && p.usable()) {
      if (p.s.sin_el - p.s.err >= l.ge) return true;
      if (p.s.sin_el + p.s.err <= l.lt) return false;
    }
    make_exact(p, when);
    return p.look.elev >= l.value;
  }
  bool lt(Probe& p, std::int64_t when, const Level& l) const { return !ge(p, when, l); }
  bool gt(Probe& p, std::int64_t when, const Level& l) const {
    if (!p.exact && p.usable()) {
      if (p.s.sin_el - p.s.err >= l.gt) return true;
      if (p.s.sin_el + p.s.err <= l.le) return false;
    }
    make_exact(p, when);
    return p.look.elev > l.value;
  }
  bool le(Probe& p, std::int64_t when, const Level& l) const { return !gt(p, when, l); }

  // The elevation at `when` below that of the second before.
  bool lower(Probe& cur, std::int64_t when, Probe& prev) const {
    if (!(cur.exact && prev.exact) && cur.usable() && prev.usable()) {
      if ((prev.s.sin_el - prev.s.err) - (cur.s.sin_el + cur.s.err) > kUlp + kSlack) return true;
      if ((cur.s.sin_el - cur.s.err) - (prev.s.sin_el + prev.s.err) > kSlack) return false;
    }
    make_exact(cur, when);
    make_exact(prev, when - 1);
    return cur.look.elev < prev.look.elev;
  }

  // The motion bound for a moment, computed again only half a day away from the last
  // (it holds for a day either side, and no step goes further than half a day).
  const Motion& motion(double tsince) const {
    if (!(std::fabs(tsince - motion_at_) <= kMotionReach)) {
      motion_ = motion_bound(k_.sgp4_in, *k_.sgp4_coef, tsince);
      motion_at_ = tsince;
    }
    return motion_;
  }

  // Whole seconds after the probe's (at most `cap`) over which the elevation provably
  // keeps `stay` against `limit`.
  double stay_seconds(const Probe& p, Stay stay, float limit, double cap) const {
    if (!p.usable() || !k_.sgp4_coef) return 0;
    const Motion m = local_motion(motion(p.s.tsince), p.s.radius_km);
    cap = std::min({cap, kJumpCap, m.reach});
    if (!(m.speed < 1e6)) return 0;
    if ((stay == Stay::kAtLeast || stay == Stay::kAbove) && !m.steady) return 0;
    const double rho0 = p.s.range_km - 0.01;
    if (!(rho0 > 10.0)) return 0;
    // The distance keeps above a quarter of rho0 (the step below is held to that), and
    // there the single-precision positions move an angle by at most this.
    const double eps = kTwoPiExact / 2 * m.r_max * kFloatPart / (rho0 / 4) + jitter(m.speed / (rho0 / 4));
    const double el_hi = p.el_hi();
    const double el_lo = p.el_lo();
    const double lim = limit;
    double room = 0;
    switch (stay) {
      case Stay::kBelow: room = (lim - kUlp) - el_hi - 2 * eps; break;
      case Stay::kAtMost: room = lim - el_hi - 2 * eps; break;
      case Stay::kAtLeast: room = el_lo - 2 * eps - lim; break;
      case Stay::kAbove: room = el_lo - 2 * eps - (lim + kUlp); break;
    }
    if (!(room > 0)) return 0;
    room = std::min(room, kLn4);
    const double seconds = rho0 * (1.0 - std::exp(-room)) / m.speed;
    return seconds >= 0 ? std::min(cap, seconds) : 0.0;
  }

  // Whole seconds after the probe's (at most `cap`) over which the satellite provably
  // stays below `limit` because it is too far round the Earth: a satellite at most
  // r_max from the centre is above elevation h only within acos(R cos h / r_max) - h of
  // the observer (angle at the centre, R the observer's radius), and that angle shrinks
  // no faster than the satellite's direction and the observer's turn.
  double below_far_seconds(const Probe& p, float limit, double cap) const {
    if (!p.usable() || !k_.sgp4_coef) return 0;
    const Motion& whole = motion(p.s.tsince);
    const Motion m = local_motion(whole, p.s.radius_km);
    if (!(m.speed < 1e6)) return 0;
    const double radius = sampler_.observer_radius() * (1.0 - 1e-6);
    if (!(whole.r_min - radius > 50.0)) return 0;
    // Room for the single-precision positions and the tilt of the local vertical.
    const double eps = kTwoPiExact / 2 * m.r_max * kFloatPart / (whole.r_min - radius) + kJitter;
    const double h = static_cast<double>(limit) - kUlp - eps - kVerticalTilt;
    const double arg = radius * std::cos(h) / m.r_max;
    cap = std::min(cap, kJumpCap);
    if (!(arg < 1.0)) return h > -1.0 ? cap : 0;  // never that high
    const double psi_max = std::acos(arg) - h;
    const double psi = std::acos(std::clamp(p.s.cos_psi, -1.0, 1.0));
    const double room = psi - psi_max - 1e-7;
    if (!(room > 0)) return 0;
    double seconds = std::min(m.reach, room / (m.turn + kEarthRate));
    // The satellite keeps to its orbit's plane (within the short-period wobble of node
    // and inclination, and more for sets that may get lunar and solar terms); an
    // observer further than psi_max from that plane's great circle cannot see it, and
    // the plane turns against the observer no faster than the Earth and the node.
    const Sgp4Input& in = k_.sgp4_in;
    const Sgp4Coef& c = *k_.sgp4_coef;
    const double t = p.s.tsince;
    const double node = in.xnodeo + c.xnodot * t + c.xnodcf * t * t;
    const double si = std::sin(in.xincl), ci = std::cos(in.xincl);
    const double normal[3] = {si * std::sin(node), -si * std::cos(node), ci};
    const double off = std::asin(std::min(1.0, std::fabs(normal[0] * p.s.up[0] + normal[1] * p.s.up[1] + normal[2] * p.s.up[2])));
    const double wobble = kTwoPiExact / c.xnodp < 225.0 ? 0.01 : 0.05;
    const double plane_room = off - wobble - psi_max - 1e-7;
    if (plane_room > 0) {
      const double node_rate = std::fabs(c.xnodot + 2.0 * c.xnodcf * t) / 60.0 + 1e-9;
      seconds = std::max(seconds, plane_room / (kEarthRate + 1.1 * node_rate));
    }
    return seconds >= 0 ? std::min(cap, seconds) : 0.0;
  }

  // The elevation's course from two samples, bounded up to `t_end` (at or after t2):
  // the mean slope between them, low and high, and a bound on the second derivative
  // over [t1, t_end]; `eps` covers the single-precision positions, `lo2`/`hi2` bound
  // the elevation at t2.
  struct Curve {
    bool ok = false;
    double slope_lo = 0, slope_hi = 0, bend = 0, eps = 0, lo2 = 0, hi2 = 0;
  };
  Curve curve(const Probe& p1, std::int64_t t1, const Probe& p2, std::int64_t t2, std::int64_t t_end) const {
    Curve c;
    if (!p1.usable() || !p2.usable() || t2 <= t1 || t_end < t2) return c;
    const Motion m = local_motion(motion(p1.s.tsince), std::min(p1.s.radius_km, p2.s.radius_km));
    if (!(m.speed < 1e6) || !m.steady) return c;
    const double len = static_cast<double>(t2 - t1);
    const double window = static_cast<double>(t_end - t1);
    if (!(window <= m.reach)) return c;
    const double near = std::min(p1.s.range_km, p2.s.range_km) - 0.01;
    // No second of the window is further than this from a sample.
    const double dist = std::max(len / 2, static_cast<double>(t_end - t2));
    const double rho = near - m.speed * dist;
    if (!(rho > near / 2)) return c;
    const double w = m.speed / rho;  // turn rate bound, rad/s
    const double eps = kTwoPiExact / 2 * m.r_max * kFloatPart / rho + jitter(w);
    const double lo1 = p1.el_lo(), hi1 = p1.el_hi(), lo2 = p2.el_lo(), hi2 = p2.el_hi();
    const double reach = w * dist + eps;
    const double steepest = std::max(std::fabs(std::max(hi1, hi2) + reach), std::fabs(std::min(lo1, lo2) - reach));
    if (!(steepest < 1.5)) return c;  // near the zenith the bound below is of no use
    const double cos_el = std::cos(steepest), sin_el = std::sin(steepest);
    const double acc = 1.1 * kMu / (m.r_min * m.r_min) + 2.0 * kEarthRate * m.speed + kEarthRate * kEarthRate * m.r_max;
    const double slope_lo = (lo2 - hi1 - 2 * eps) / len, slope_hi = (hi2 - lo1 + 2 * eps) / len;
    // Range rate: its mean from the two ranges, and how far the rate strays from it.
    const double rho_acc = m.speed * m.speed / rho + acc;  // bounds rho''
    const double rdot = std::min(m.speed, (std::fabs(p2.s.range_km - p1.s.range_km) + 0.02) / len + rho_acc * window);
    // The second derivative: first from the turn rate alone; then, with c = sin(el),
    // el'' = c''/cos(el) + c el'^2/cos(el) and rho c'' = a.u - 2 c' rho' - c rho'',
    // from the bound on el' that the last bound gives (each round a valid bound).
    double bend = (acc / rho + 3.0 * w * w) / cos_el + w * w / (cos_el * cos_el * cos_el);
    for (int round = 0; round < 3; ++round) {
      const double el_rate = std::max(std::fabs(slope_lo), std::fabs(slope_hi)) + bend * window;
      const double c_rate = std::min(el_rate, w);
      const double c_acc = (acc + 2.0 * c_rate * rdot + sin_el * rho_acc) / rho;
      bend = std::min(bend, c_acc / cos_el + sin_el * el_rate * el_rate / cos_el);
    }
    c = {std::isfinite(bend), slope_lo, slope_hi, bend, eps, lo2, hi2};
    return c;
  }

  // Whether every second after `t1` up to `t2` is provably higher (`up`) or lower than
  // the one before, from the samples at the two ends. `fit` (when given) receives the
  // length the same slope and bend would have allowed.
  bool monotone(const Probe& p1, std::int64_t t1, const Probe& p2, std::int64_t t2, bool up,
                double* fit = nullptr) const {
    if (fit) *fit = 0;
    const Curve c = curve(p1, t1, p2, t2, t2);
    if (!c.ok) return false;
    const double len = static_cast<double>(t2 - t1);
    const double slope = up ? c.slope_lo : -c.slope_hi;
    if (fit) *fit = (slope - 2 * c.eps - kUlp) / c.bend;
    return slope - c.bend * len > 2 * c.eps + kUlp;
  }

  // Whole seconds after t2 (at most `cap`) over which the elevation provably stays
  // below `limit` (kBelow) or above it (kAbove), from its slope at t2 and the bend:
  // el(t2 + x) lies within el(t2) + el'(t2) x +- bend x^2 / 2.
  double ahead_seconds(const Probe& p1, std::int64_t t1, const Probe& p2, std::int64_t t2, Stay stay, float limit,
                       double cap) const {
    // The bend holds over a window, and the window only so far as the satellite cannot
    // come within half its distance (the bend's condition).
    if (!p2.usable() || !k_.sgp4_coef) return 0;
    const Motion m = local_motion(motion(p2.s.tsince), p2.s.radius_km);
    const double near = std::min(p1.s.range_km, p2.s.range_km) - 0.01;
    cap = std::min({cap, std::max(120.0, 4.0 * static_cast<double>(t2 - t1)), 0.45 * near / m.speed});
    if (!(cap >= 1)) return 0;
    const Curve c = curve(p1, t1, p2, t2, t2 + static_cast<std::int64_t>(cap));
    if (!c.ok || !(c.bend > 0)) return 0;
    const double len = static_cast<double>(t2 - t1);
    const double lim = limit;
    double rate, room;
    if (stay == Stay::kBelow) {
      rate = c.slope_hi + c.bend * len;  // the highest el'(t2) can be
      room = (lim - kUlp) - c.hi2 - 2 * c.eps;
    } else if (stay == Stay::kAbove) {
      rate = -(c.slope_lo - c.bend * len);  // the steepest fall at t2
      room = c.lo2 - 2 * c.eps - (lim + kUlp);
    } else {
      return 0;
    }
    if (!(room > 0)) return 0;
    // bend/2 x^2 + rate x <= room
    const double x = (-rate + std::sqrt(rate * rate + 2.0 * c.bend * room)) / c.bend;
    return std::isfinite(x) ? std::clamp(x, 0.0, cap) : 0.0;
  }

 private:
  // A second whose propagation fails has the exact elevation of such a second.
  void settle_failed(Probe& p) const {
    if (!p.s.failed) return;
    p.exact = true;
    p.look = LookAngles{};
    p.look.elev = static_cast<float>(-kHalfPiD);
  }

  ElevationSampler sampler_;
  SatSource exact_;
  const KeplerSet& k_;
  mutable Motion motion_;
  mutable double motion_at_ = kInf;
};

// Grid points `step` apart after `from` (1, 2, ...) that lie in `seconds` and, going
// forward, before `end`.
std::int64_t grid_points(double seconds, std::int64_t step, std::int64_t from, std::int64_t end) {
  // A bound that came out without a number proves nothing.
  if (!(seconds >= 1.0)) return 0;
  seconds = std::min(seconds, kJumpCap);
  const std::int64_t stride = step < 0 ? -step : step;
  std::int64_t k = static_cast<std::int64_t>(seconds) / stride;
  if (step > 0) k = std::min(k, std::max<std::int64_t>(0, (end - 1 - from) / step));
  return std::max<std::int64_t>(0, k);
}

// The first second in (lo, hi] for which `holds` is true, where it is false at lo and
// true at hi and, the stretch being monotonic, true from its first second on.
template <class Holds>
std::int64_t first_holding(std::int64_t lo, std::int64_t hi, Holds holds) {
  while (hi - lo > 1) {
    const std::int64_t mid = lo + (hi - lo) / 2;
    (holds(mid) ? hi : lo) = mid;
  }
  return hi;
}

}  // namespace

int find_pass_screened(const GeoPos& observer, const Satellite& sat, PassInfo& pass, PassQuery& q, int skip) {
  const Screen screen(observer, sat.kepler);
  // The bounds hold for elevations short of the zenith, with room for the rounding.
  if (!screen.usable() || !(std::fabs(q.horizon) < 1.5f) || !(std::fabs(q.flip_elev) < 1.5f))
    return find_pass_reference(observer, sat, pass, q, skip);

  const Level horizon = level(q.horizon), flip = level(q.flip_elev);
  std::int64_t when = tm_to_unix(q.start_tm);
  std::int64_t end = tm_to_unix(q.end_tm);
  if (end < when) end = when + 86400;
  const auto clear = [&pass] {
    const SatId id = pass.sat;
    pass = PassInfo{};
    pass.sat = id;
  };
  clear();
  std::int64_t last = when;
  int state = 0;
  const PassSpan span = pass_span(sat);
  q.no_pass = NoPass::kSearchEnd;
  PassGiveUpWatch watch(span, skip);
  // What the pass holds but has not been computed yet: the exact computation runs only
  // for what is kept (the last second of each kind), when the pass is given out or the
  // search moves on.
  bool max_pending = false, los_pending = false, flip_start_pending = false, flip_end_pending = false;
  // On the way up: the second before the one at hand, which is also the highest point
  // so far (max_time) until the top has been passed.
  Probe prev;
  std::int64_t stretch = 16;  // seconds the next proof of a rise tries
  // The coarse second found up (state 1 to 2), and the last second sampled on the way
  // down (state 4).
  Probe hit, down, back;  // back: the last sample below the horizon (states 1 and 2)
  std::int64_t hit_time = 0, down_time = std::numeric_limits<std::int64_t>::max();
  std::int64_t back_time = std::numeric_limits<std::int64_t>::max();
  const auto settle = [&] {
    if (max_pending) {
      screen.make_exact(prev, pass.max_time);
      pass.max_elev = prev.look.elev;
      pass.max_tm = unix_to_tm(pass.max_time);
      screen.position(pass.max_time, pass.max_pos);
      max_pending = false;
    }
    if (flip_start_pending) {
      Probe p;
      screen.make_exact(p, pass.flip_start_time);
      pass.flip_start_look = p.look;
      flip_start_pending = false;
    }
    if (flip_end_pending) {
      Probe p;
      screen.make_exact(p, pass.flip_end_time);
      pass.flip_end_look = flip_pointing(p.look, true);
      flip_end_pending = false;
    }
    if (los_pending) {
      pass.los_tm = unix_to_tm(pass.los_time);
      screen.position(pass.los_time, pass.los_pos);
      los_pending = false;
    }
  };

  Probe block[kBlock];
  for (;;) {
    // Gives up where the search stepping through every second gives up; no step below
    // passes over that second.
    const PassGiveUp give_up = watch.at(state, when, pass.aos_time);
    if (when >= end || give_up.now) {
      settle();
      return PassGiveUpWatch::stop(q, give_up, last);
    }
    // The end of forward steps: the search's end, or where it gives up.
    const bool forward_give_up = give_up.why != NoPass::kSearchEnd && !(state == 0 && !skip);
    const std::int64_t stop_at = forward_give_up ? std::min(end, give_up.at) : end;
    switch (state) {
      case 0: {  // maybe inside a pass
        Probe p = screen.at(when);
        last = when;
        if (screen.lt(p, when, horizon)) {
          clear();
          max_pending = los_pending = flip_start_pending = flip_end_pending = false;
          state = 1;
          back_time = std::numeric_limits<std::int64_t>::max();
          when += 1;
          break;
        }
        const std::int64_t step = pass_skip_step(skip);
        std::int64_t k = grid_points(screen.stay_seconds(p, Stay::kAtLeast, q.horizon, 86400), step, when, stop_at);
        // Walking back, the seconds passed over stay short of where the search gives up.
        if (step < 0) k = std::min(k, std::max<std::int64_t>(0, (when - give_up.at - 1) / -step));
        last = when + k * step;
        when = last + step;
        break;
      }
      case 1: {  // below the horizon, coarse
        Probe p = screen.at(when);
        last = when;
        if (screen.ge(p, when, horizon)) {
          hit = p;
          hit_time = when;
          when -= 60;
          state = 2;
          break;
        }
        double below = std::max(screen.stay_seconds(p, Stay::kBelow, q.horizon, 86400),
                                screen.below_far_seconds(p, q.horizon, 86400));
        if (back_time < when) below = std::max(below, screen.ahead_seconds(back, back_time, p, when, Stay::kBelow, q.horizon, 86400));
        back = p;
        back_time = when;
        const std::int64_t k = grid_points(below, 61, when, stop_at);
        last = when + k * 61;
        when = last + 61;
        break;
      }
      case 2: {  // fine approach
        Probe p = screen.at(when);
        last = when;
        if (screen.ge(p, when, horizon)) {
          pass.aos_time = when;
          pass.aos_tm = unix_to_tm(when);
          screen.position(when, pass.aos_pos);
          pass.max_time = when;
          prev = p;
          max_pending = true;
          state = 3;
          stretch = 16;
          when += 1;
          break;
        }
        // Rising all the way to the coarse second that was up: the rise is the first
        // second up, found by halving.
        if (hit_time > when && screen.monotone(p, when, hit, hit_time, true)) {
          const std::int64_t rise = first_holding(when, hit_time, [&](std::int64_t t) {
            Probe pt = screen.at(t);
            return screen.ge(pt, t, horizon);
          });
          last = rise - 1;
          when = rise;
          break;
        }
        double below = std::max(screen.stay_seconds(p, Stay::kBelow, q.horizon, 60),
                                screen.below_far_seconds(p, q.horizon, 60));
        if (back_time < when) below = std::max(below, screen.ahead_seconds(back, back_time, p, when, Stay::kBelow, q.horizon, 60));
        back = p;
        back_time = when;
        const std::int64_t k = grid_points(below, 1, when, end);
        last = when + k;
        when = last + 1;
        break;
      }
      case 3: {  // rising: every second decides whether the top has been passed
        // First a stretch proven to rise throughout, from the second before it to its
        // last; its length follows from the last proof, down to four seconds, below
        // which the seconds come one by one (a block of them) before the next try.
        const std::int64_t len = std::min<std::int64_t>(stretch, stop_at - when);
        if (len >= kMinStretch) {
          const std::int64_t t2 = when + len - 1;
          Probe far = screen.at(t2);
          double fit = 0;
          const bool rises = screen.monotone(prev, when - 1, far, t2, true, &fit);
          // The next stretch: about what this one's slope and bend would allow (the bend
          // grows with the length, so well short of it after a success).
          stretch = std::clamp<std::int64_t>(static_cast<std::int64_t>((rises ? 0.55 : 0.8) * fit), kMinStretch,
                                             rises ? 2 * len : std::max(kMinStretch, len / 2));
          if (rises) {
            // Rising throughout: the flip elevation is crossed at most once in it.
            if (screen.lt(far, t2, flip)) {
              pass.flip_start_time = t2;
              flip_start_pending = true;
            } else if (screen.lt(prev, when - 1, flip)) {
              // The last second below it, between the second before the stretch
              // (below) and its end (not below).
              std::int64_t lo = when - 1, hi = t2;
              while (hi - lo > 1) {
                const std::int64_t mid = lo + (hi - lo) / 2;
                Probe pm = screen.at(mid);
                (screen.lt(pm, mid, flip) ? lo : hi) = mid;
              }
              if (lo >= when) {
                pass.flip_start_time = lo;
                flip_start_pending = true;
              }
            }
            pass.max_time = t2;
            max_pending = true;
            prev = far;
            last = t2;
            when = t2 + 1;
            break;
          }
          if (len > kMinStretch) break;  // try again with the shorter stretch
        }
        const int n = static_cast<int>(std::min<std::int64_t>(kBlock, stop_at - when));
        screen.block(when, n, block);
        int i = 0;
        for (; i < n && state == 3; ++i) {
          const std::int64_t s = when + i;
          Probe& cur = block[i];
          last = s;
          if (screen.lt(cur, s, flip)) {
            pass.flip_start_time = s;
            flip_start_pending = true;
          }
          if (screen.lower(cur, s, prev)) {
            settle();
            pass.east = observer.lon < pass.max_pos.lon ? 1 : 0;
            pass.southbound = pass.max_pos.lat < pass.aos_pos.lat ? 1 : 0;
            state = 4;
            down_time = std::numeric_limits<std::int64_t>::max();
          } else {
            pass.max_time = s;
            max_pending = true;
          }
          prev = cur;
        }
        when += i;
        break;
      }
      default: {  // setting
        Probe p = screen.at(when);
        last = when;
        const bool above_flip = screen.gt(p, when, flip);
        if (above_flip) {
          pass.flip_end_time = when;
          flip_end_pending = true;
        }
        pass.los_time = when;
        los_pending = true;
        if (screen.le(p, when, horizon)) {
          settle();
          if (pass_taken(pass, q, when)) return 1;
          when += kAfterRefusedPass;
          state = 0;
          break;
        }
        // Near the horizon: a fall proven over a stretch that the last two seconds of the
        // way down say should reach it; in it the set is the first second at or below
        // the horizon, and the flip elevation is left once, both found by halving.
        if (down_time < when) {
          const double drop = (down.s.sin_el - p.s.sin_el) / static_cast<double>(when - down_time);
          const double to_go = drop > 0 ? (p.s.sin_el - horizon.ge) / drop : 1e9;
          const std::int64_t len = std::min<std::int64_t>(std::clamp<double>(1.3 * to_go + 2, 4, 600), stop_at - 1 - when);
          const std::int64_t b = when + len;
          if (len >= 2 && to_go < 600) {
            Probe pb = screen.at(b);
            if (screen.monotone(p, when, pb, b, false)) {
              const bool set = screen.le(pb, b, horizon);
              const std::int64_t stop =
                  set ? first_holding(when, b, [&](std::int64_t t) {
                          Probe pt = screen.at(t);
                          return screen.le(pt, t, horizon);
                        }) - 1
                      : b;  // the last second of the stretch still up
              if (above_flip && stop > when) {
                Probe ps = screen.at(stop);
                pass.flip_end_time = screen.gt(ps, stop, flip) ? stop : first_holding(when, stop, [&](std::int64_t t) {
                  Probe pt = screen.at(t);
                  return !screen.gt(pt, t, flip);
                }) - 1;
              }
              pass.los_time = stop;
              last = stop;
              when = stop + 1;
              // Still up: the stretch's last second is the latest sample of the way down.
              down = pb;
              down_time = set ? std::numeric_limits<std::int64_t>::max() : b;
              break;
            }
          }
        }
        // Seconds that stay above the horizon and on the same side of the flip elevation.
        double up = screen.stay_seconds(p, Stay::kAbove, q.horizon, 86400);
        double side = above_flip ? screen.stay_seconds(p, Stay::kAbove, q.flip_elev, up)
                                 : screen.stay_seconds(p, Stay::kAtMost, q.flip_elev, up);
        if (down_time < when) {
          up = std::max(up, screen.ahead_seconds(down, down_time, p, when, Stay::kAbove, q.horizon, 86400));
          side = above_flip ? std::max(side, screen.ahead_seconds(down, down_time, p, when, Stay::kAbove, q.flip_elev, up))
                            : std::min(side, up);
        }
        down = p;
        down_time = when;
        const std::int64_t k = grid_points(std::min(up, side), 1, when, stop_at);
        last = when + k;
        if (above_flip) pass.flip_end_time = last;
        pass.los_time = last;
        when = last + 1;
        break;
      }
    }
  }
}

}  // namespace tarvex
