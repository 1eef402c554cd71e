// The batched SGP4 loops. The formulas and their order are those of sgp4(); what
// differs is how sines and cosines are taken (batch/batch_trig.h instead of the
// library) and that every branch is a choice between two computed values, so that a
// chunk of lanes runs in lockstep. A lane whose result could part from sgp4()'s (a
// status check within rounding of its limit, an unsettled Kepler solution, a huge
// angle) is marked and recomputed by sgp4() at the end of its chunk.
//
// On x86-64 the loops are built twice, for the baseline instruction set and for AVX2
// with FMA, and the processor picks; both stay within the stated millimetre of sgp4().
#include "orbit/sgp4_batch.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "orbit/angles.h"
#include "orbit/batch_trig.h"

namespace tarvex {

enum Sgp4Batch::Field : int {
  kXmo, kXmdot, kOmegao, kOmgdot, kXnodeo, kXnodot, kXnodcf, kC1, kBstarC4, kT2cof, kEta, kOmgcof,
  kXmcof, kDelmo, kD2, kD3, kD4, kBstarC5, kSinmo, kT3cof, kT4cof, kT5cof, kAodp, kEo, kXnodp, kAycof,
  kXlcof, kX3thm1, kX1mth2, kX7thm1, kCosio, kSinio, kFieldEnd
};
static_assert(Sgp4Batch::kFieldEnd == Sgp4Batch::kFieldCount);

namespace {

using batch::SinCosPair;

constexpr double kCk2 = 0.000541308;  // J2 / 2
constexpr double kXkmper = 6378.135;  // earth radius, km
constexpr double kTrigLimit = batch::kBatchTrigLimit;
constexpr int kChunk = 16;

// The loops are long; clang's cost model would leave some of them scalar or two wide.
#if defined(__clang__)
#define TARVEX_VECTOR_LOOP _Pragma("clang loop vectorize(enable) vectorize_width(4)")
#else
#define TARVEX_VECTOR_LOOP
#endif

using SetValues = std::array<double, Sgp4Batch::kFieldCount>;

SetValues set_values(const Sgp4Input& in, const Sgp4Coef& c) {
  SetValues v{};
  v[Sgp4Batch::kXmo] = in.xmo;
  v[Sgp4Batch::kXmdot] = c.xmdot;
  v[Sgp4Batch::kOmegao] = in.omegao;
  v[Sgp4Batch::kOmgdot] = c.omgdot;
  v[Sgp4Batch::kXnodeo] = in.xnodeo;
  v[Sgp4Batch::kXnodot] = c.xnodot;
  v[Sgp4Batch::kXnodcf] = c.xnodcf;
  v[Sgp4Batch::kC1] = c.c1;
  v[Sgp4Batch::kBstarC4] = in.bstar * c.c4;
  v[Sgp4Batch::kT2cof] = c.t2cof;
  // The simple-drag sets have the extra drag coefficients at 0 (sgp4_init leaves them
  // so); only the c5 term has to be taken out by hand.
  v[Sgp4Batch::kEta] = c.eta;
  v[Sgp4Batch::kOmgcof] = c.omgcof;
  v[Sgp4Batch::kXmcof] = c.xmcof;
  v[Sgp4Batch::kDelmo] = c.delmo;
  v[Sgp4Batch::kD2] = c.d2;
  v[Sgp4Batch::kD3] = c.d3;
  v[Sgp4Batch::kD4] = c.d4;
  v[Sgp4Batch::kBstarC5] = c.isimp ? 0.0 : in.bstar * c.c5;
  v[Sgp4Batch::kSinmo] = c.sinmo;
  v[Sgp4Batch::kT3cof] = c.t3cof;
  v[Sgp4Batch::kT4cof] = c.t4cof;
  v[Sgp4Batch::kT5cof] = c.t5cof;
  v[Sgp4Batch::kAodp] = c.aodp;
  v[Sgp4Batch::kEo] = in.eo;
  v[Sgp4Batch::kXnodp] = c.xnodp;
  v[Sgp4Batch::kAycof] = c.aycof;
  v[Sgp4Batch::kXlcof] = c.xlcof;
  v[Sgp4Batch::kX3thm1] = c.x3thm1;
  v[Sgp4Batch::kX1mth2] = c.x1mth2;
  v[Sgp4Batch::kX7thm1] = c.x7thm1;
  v[Sgp4Batch::kCosio] = c.cosio;
  v[Sgp4Batch::kSinio] = c.sinio;
  return v;
}

// The set of lane l: one set for every lane, or set `first + l` of the arrays.
struct OneSet {
  const double* v;
  [[gnu::always_inline]] double operator()(int f, int) const { return v[f]; }
};
struct ManySets {
  const double* const* f;
  std::size_t first;
  [[gnu::always_inline]] double operator()(int fld, int l) const { return f[fld][first + static_cast<std::size_t>(l)]; }
};

// Within this of a limit a check could come out otherwise in sgp4(): that lane goes
// to sgp4(). Far wider than the two computations can part (1e-13 and less).
constexpr double kNear = 1e-9;

// One chunk of n <= kChunk lanes. `redo[l]` is set for a lane that sgp4() must do.
template <class Sets>
[[gnu::always_inline]] inline void chunk(const Sets& S, int n, const double* ts, const Sgp4Out& out,
                                         unsigned char* redo) {
  double capu[kChunk], axn[kChunk], ayn[kChunk], a[kChunk], xnode[kChunk], limit[kChunk];
  double ea[kChunk], ea_s[kChunk], ea_c[kChunk], ecose[kChunk], esine[kChunk];
  unsigned char done[kChunk], bad[kChunk];
  int warn[kChunk];

  // Secular terms, drag and long-period periodics, as far as Kepler's equation.
  TARVEX_VECTOR_LOOP
  for (int l = 0; l < n; ++l) {
    const double t = ts[l];
    const double xmdf = S(Sgp4Batch::kXmo, l) + S(Sgp4Batch::kXmdot, l) * t;
    double omega = S(Sgp4Batch::kOmegao, l) + S(Sgp4Batch::kOmgdot, l) * t;
    const double tsq = t * t;
    const double node = S(Sgp4Batch::kXnodeo, l) + S(Sgp4Batch::kXnodot, l) * t + S(Sgp4Batch::kXnodcf, l) * tsq;
    double tempa = 1.0 - S(Sgp4Batch::kC1, l) * t;
    double tempe = S(Sgp4Batch::kBstarC4, l) * t;
    double templ = S(Sgp4Batch::kT2cof, l) * tsq;
    const SinCosPair m = batch::sin_cos(xmdf);
    const double delomg = S(Sgp4Batch::kOmgcof, l) * t;
    const double eta_term = 1.0 + S(Sgp4Batch::kEta, l) * m.c;
    const double delm = S(Sgp4Batch::kXmcof, l) * (eta_term * eta_term * eta_term - S(Sgp4Batch::kDelmo, l));
    const double temp = delomg + delm;
    omega -= temp;
    const double tcube = tsq * t;
    const double tfour = t * tcube;
    tempa -= S(Sgp4Batch::kD2, l) * tsq + S(Sgp4Batch::kD3, l) * tcube + S(Sgp4Batch::kD4, l) * tfour;
    const double sin_xmp = batch::rotate(m, batch::sin_cos_small(temp)).s;
    tempe += S(Sgp4Batch::kBstarC5, l) * (sin_xmp - S(Sgp4Batch::kSinmo, l));
    templ += S(Sgp4Batch::kT3cof, l) * tcube + tfour * (S(Sgp4Batch::kT4cof, l) + t * S(Sgp4Batch::kT5cof, l));
    double al = S(Sgp4Batch::kAodp, l) * tempa * tempa;
    al = tempa < 0 ? -al : al;
    double e = S(Sgp4Batch::kEo, l) - tempe;
    const bool e_near = !(e < 1.0 - kNear && e >= -0.001 + kNear);
    e = e < 1e-6 ? 1e-6 : e;
    // sgp4()'s warnings: the orbit, or its perigee, inside the Earth.
    const double apo = al * (1.0 + e) - 1.0, peri = al * (1.0 - e) - 1.0;
    warn[l] = apo < 0 ? kSgp4OrbitInside : peri < 0 ? kSgp4PerigeeInside : kSgp4Ok;
    const bool warn_near = std::fabs(apo) < kNear || std::fabs(peri) < kNear;
    const double xl = (xmdf + temp) + omega + node + S(Sgp4Batch::kXnodp, l) * templ;
    const SinCosPair om = batch::sin_cos(omega);
    const double inv_beta2_a = 1.0 / (al * (1.0 - e * e));
    const double axnl = e * om.c;
    const double aynl = e * om.s + S(Sgp4Batch::kAycof, l) * inv_beta2_a;
    const double xlt = xl + S(Sgp4Batch::kXlcof, l) * inv_beta2_a * axnl;
    const double ecc2 = axnl * axnl + aynl * aynl;
    // A capu of any multiple of 2 pi serves: the position takes only its sine and cosine.
    const double x = xlt - node;
    const double cu = x - kTwoPiExact * batch::round_near(x * (1.0 / kTwoPiExact));
    const bool huge = !(std::fabs(xmdf) < kTrigLimit && std::fabs(omega) < kTrigLimit && std::fabs(x) < kTrigLimit &&
                        std::fabs(node) < kTrigLimit && std::fabs(temp) < 0.05);
    // Past half again the epoch's semi-major axis (far back in time under heavy drag) the
    // drag polynomial has taken over and rounding grows with it: sgp4() does those.
    bad[l] = e_near || huge || warn_near || !(tempa > kNear && tempa < 1.5) || !(ecc2 < 0.999999 - kNear);
    capu[l] = cu;
    axn[l] = axnl;
    ayn[l] = aynl;
    a[l] = al;
    xnode[l] = node;
    limit[l] = 1.25 * std::fabs(e);
    const SinCosPair c = batch::sin_cos(cu);
    ea[l] = cu;
    ea_s[l] = c.s;
    ea_c[l] = c.c;
    done[l] = 0;
  }

  // Kepler's equation for E + omega, the steps of sgp4(), all lanes together until
  // every one has settled (or ten rounds have passed).
  for (int i = 0; i < 10; ++i) {
    unsigned char all = 1;
    TARVEX_VECTOR_LOOP
    for (int l = 0; l < n; ++l) {
      const double ec = axn[l] * ea_c[l] + ayn[l] * ea_s[l];
      const double es = axn[l] * ea_s[l] - ayn[l] * ea_c[l];
      const double f = capu[l] - ea[l] + es;
      const bool settled = done[l] || std::fabs(f) < 1e-12;
      const double fdot = 1.0 - ec;
      const double second = f * fdot / (fdot * fdot + 0.5 * es * f);
      double step = second;
      if (i == 0) {
        step = f > limit[l] * fdot ? limit[l] : step;
        step = f < -limit[l] * fdot ? -limit[l] : step;
      }
      // The steps after the first are small: their sine and cosine by the short series.
      // A first step of 0.05 or more takes the full routine.
      const SinCosPair turned = batch::rotate({ea_s[l], ea_c[l]}, batch::sin_cos_small(step));
      const SinCosPair full = batch::sin_cos(ea[l] + step);
      const SinCosPair next = std::fabs(step) < 0.05 ? turned : full;
      ecose[l] = done[l] ? ecose[l] : ec;
      esine[l] = done[l] ? esine[l] : es;
      ea[l] = settled ? ea[l] : ea[l] + step;
      ea_s[l] = settled ? ea_s[l] : next.s;
      ea_c[l] = settled ? ea_c[l] : next.c;
      done[l] = settled;
      all &= settled;
    }
    if (all) break;
  }

  // Short-period periodics and the orientation vectors, into local arrays that nothing
  // else can overlap (or the compiler keeps the loop scalar).
  double ox[kChunk], oy[kChunk], oz[kChunk];
  unsigned char again[kChunk];
  TARVEX_VECTOR_LOOP
  for (int l = 0; l < n; ++l) {
    const double al = a[l];
    const double elsq = axn[l] * axn[l] + ayn[l] * ayn[l];
    const double pl = al * (1.0 - elsq);
    const double r = al * (1.0 - ecose[l]);
    const double beta = std::sqrt(1.0 - elsq);
    const double a_r = al / r;
    const double esine_b = esine[l] / (1.0 + beta);
    const double cosu = a_r * (ea_c[l] - axn[l] + ayn[l] * esine_b);
    const double sinu = a_r * (ea_s[l] - ayn[l] - axn[l] * esine_b);
    const double sin2u = 2.0 * sinu * cosu;
    const double cos2u = 2.0 * cosu * cosu - 1.0;
    const double inv_pl = 1.0 / pl;
    const double stemp1 = kCk2 * inv_pl;
    const double stemp2 = stemp1 * inv_pl;
    const double rk = r * (1.0 - 1.5 * stemp2 * beta * S(Sgp4Batch::kX3thm1, l)) +
                      0.5 * stemp1 * S(Sgp4Batch::kX1mth2, l) * cos2u;
    const double inv_u_len = 1.0 / std::sqrt(sinu * sinu + cosu * cosu);
    const double du = -0.25 * stemp2 * S(Sgp4Batch::kX7thm1, l) * sin2u;
    const double dn = 1.5 * stemp2 * S(Sgp4Batch::kCosio, l) * sin2u;
    const double di = 1.5 * stemp2 * S(Sgp4Batch::kCosio, l) * S(Sgp4Batch::kSinio, l) * cos2u;
    const SinCosPair uk = batch::rotate({sinu * inv_u_len, cosu * inv_u_len}, batch::sin_cos_small(du));
    const SinCosPair nodek = batch::sin_cos(xnode[l] + dn);
    const SinCosPair inclk = batch::rotate({S(Sgp4Batch::kSinio, l), S(Sgp4Batch::kCosio, l)}, batch::sin_cos_small(di));
    const double xmx = -nodek.s * inclk.c;
    const double xmy = nodek.c * inclk.c;
    const double scale = rk * kXkmper;
    const double x = scale * (xmx * uk.s + nodek.c * uk.c);
    const double y = scale * (xmy * uk.s + nodek.s * uk.c);
    const double z = scale * (inclk.s * uk.s);
    // Near sgp4()'s failures it decides.
    const bool near_limit = !(pl > kNear) || !(rk > 1.0 + kNear) || !done[l] ||
                            !(std::fabs(du) < 0.05 && std::fabs(dn) < 0.05 && std::fabs(di) < 0.05) ||
                            !(std::fabs(x) + std::fabs(y) + std::fabs(z) < 1e9);
    again[l] = bad[l] || near_limit;
    ox[l] = x;
    oy[l] = y;
    oz[l] = z;
  }
  for (int l = 0; l < n; ++l) {
    out.x[l] = ox[l];
    out.y[l] = oy[l];
    out.z[l] = oz[l];
    out.status[l] = warn[l];
    redo[l] = again[l];
  }
}

// The loops, once per instruction set; n <= kChunk.
void run_one_base(const OneSet& s, int n, const double* ts, const Sgp4Out& out, unsigned char* redo) {
  chunk(s, n, ts, out, redo);
}
void run_many_base(const ManySets& s, int n, const double* ts, const Sgp4Out& out, unsigned char* redo) {
  chunk(s, n, ts, out, redo);
}
#if defined(__x86_64__) && (defined(__clang__) || defined(__GNUC__))
#define TARVEX_BATCH_AVX2 1
[[gnu::target("avx2,fma")]] void run_one_avx2(const OneSet& s, int n, const double* ts, const Sgp4Out& out,
                                              unsigned char* redo) {
  chunk(s, n, ts, out, redo);
}
[[gnu::target("avx2,fma")]] void run_many_avx2(const ManySets& s, int n, const double* ts, const Sgp4Out& out,
                                               unsigned char* redo) {
  chunk(s, n, ts, out, redo);
}
bool has_avx2() {
  static const bool yes = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  return yes;
}
#endif

void run_one(const OneSet& s, int n, const double* ts, const Sgp4Out& out, unsigned char* redo) {
#ifdef TARVEX_BATCH_AVX2
  if (has_avx2()) return run_one_avx2(s, n, ts, out, redo);
#endif
  run_one_base(s, n, ts, out, redo);
}

void run_many(const ManySets& s, int n, const double* ts, const Sgp4Out& out, unsigned char* redo) {
#ifdef TARVEX_BATCH_AVX2
  if (has_avx2()) return run_many_avx2(s, n, ts, out, redo);
#endif
  run_many_base(s, n, ts, out, redo);
}

// A lane the loops left to sgp4().
void redo_lane(std::size_t i, double tsince, const Sgp4Input& in, const Sgp4Coef& c, const Sgp4Out& out) {
  double p[3];
  out.status[i] = sgp4(tsince, in, c, p);
  out.x[i] = p[0];
  out.y[i] = p[1];
  out.z[i] = p[2];
}

}  // namespace

bool sgp4_batch_covers(const Sgp4Input& in, const Sgp4Coef& c) {
  // The eccentricity and mean motion sgp4() refuses before it starts, and the period.
  if (!(in.eo < 1.0 && in.eo >= -0.001) || !(c.xnodp > 0.0)) return false;
  if (!(kTwoPiExact / c.xnodp < 225.0)) return false;
  // Every coefficient a number (a set initialised from nonsense is not).
  const SetValues v = set_values(in, c);
  return std::all_of(v.begin(), v.end(), [](double x) { return std::isfinite(x); });
}

void Sgp4Batch::clear() {
  for (auto& f : fields_) f.clear();
  covered_.clear();
  inputs_.clear();
  coefs_.clear();
}

std::size_t Sgp4Batch::add(const Sgp4Input& in, std::shared_ptr<const Sgp4Coef> coef) {
  const bool covered = coef && sgp4_batch_covers(in, *coef);
  // A set the loops do not take still gets harmless numbers in their lanes.
  const SetValues v = covered ? set_values(in, *coef) : set_values(Sgp4Input{}, Sgp4Coef{});
  for (int f = 0; f < kFieldCount; ++f) fields_[f].push_back(v[static_cast<std::size_t>(f)]);
  covered_.push_back(covered ? 1 : 0);
  inputs_.push_back(in);
  coefs_.push_back(std::move(coef));
  return inputs_.size() - 1;
}

void Sgp4Batch::propagate(const double* tsince, const Sgp4Out& out) const {
  const double* f[kFieldCount];
  for (int k = 0; k < kFieldCount; ++k) f[k] = fields_[k].data();
  unsigned char redo[kChunk];
  const std::size_t n = size();
  for (std::size_t b = 0; b < n; b += kChunk) {
    const std::size_t m = std::min<std::size_t>(kChunk, n - b);
    const Sgp4Out part{out.x + b, out.y + b, out.z + b, out.status + b};
    run_many(ManySets{f, b}, static_cast<int>(m), tsince + b, part, redo);
    for (std::size_t l = 0; l < m; ++l) {
      const std::size_t i = b + l;
      if (!coefs_[i]) {
        out.status[i] = kSgp4BadMeanMotion;
        out.x[i] = out.y[i] = out.z[i] = 0.0;
        continue;
      }
      if (!covered_[i] || redo[l]) redo_lane(i, tsince[i], inputs_[i], *coefs_[i], out);
    }
  }
}

void sgp4_times(const Sgp4Input& in, const Sgp4Coef& coef, const double* tsince, std::size_t n, const Sgp4Out& out) {
  const bool covered = sgp4_batch_covers(in, coef);
  unsigned char redo[kChunk];
  const SetValues v = covered ? set_values(in, coef) : SetValues{};
  for (std::size_t b = 0; b < n; b += kChunk) {
    const std::size_t m = std::min<std::size_t>(kChunk, n - b);
    const Sgp4Out part{out.x + b, out.y + b, out.z + b, out.status + b};
    if (covered) run_one(OneSet{v.data()}, static_cast<int>(m), tsince + b, part, redo);
    for (std::size_t l = 0; l < m; ++l)
      if (!covered || redo[l]) redo_lane(b + l, tsince[b + l], in, coef, out);
  }
}

}  // namespace tarvex
