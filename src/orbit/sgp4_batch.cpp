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
#include "orbit/sgp4_constants.h"

namespace tarvex {

enum Sgp4Batch::Field : int {
  kXmo, kXmdot, kOmegao, kOmgdot, kXnodeo, kXnodot, kXnodcf, kC1, kBstarC4, kT2cof, kEta, kOmgcof,
  kXmcof, kDelmo, kD2, kD3, kD4, kBstarC5, kSinmo, kT3cof, kT4cof, kT5cof, kAodp, kEo, kXnodp, kAycof,
  kXlcof, kX3thm1, kX1mth2, kX7thm1, kCosio, kSinio, kFieldEnd
};
static_assert(Sgp4Batch::kFieldEnd == Sgp4Batch::kFieldCount);

namespace {

using batch::SinCosPair;

using sgp4_const::kCk2;
using sgp4_const::kXkmper;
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

// One round of Kepler's iteration over W lanes, from the arrays `*_in` to `*_out`;
// true when every lane has settled.
template <int W>
[[gnu::always_inline]] inline bool kepler_round(int i, const double* capu, const double* axn, const double* ayn,
                                                const double* limit, const double (&ea)[W], const double (&ea_s)[W],
                                                const double (&ea_c)[W], const double (&ecose)[W],
                                                const double (&esine)[W], const unsigned char (&done)[W],
                                                double (&ea_out)[W], double (&ea_s_out)[W], double (&ea_c_out)[W],
                                                double (&ecose_out)[W], double (&esine_out)[W],
                                                unsigned char (&done_out)[W]) {
  unsigned char all = 1, any_big = 0;
  unsigned char big[W];
  TARVEX_VECTOR_LOOP
  for (int l = 0; l < W; ++l) {
    const double ec = axn[l] * ea_c[l] + ayn[l] * ea_s[l];
    const double es = axn[l] * ea_s[l] - ayn[l] * ea_c[l];
    const double f = capu[l] - ea[l] + es;
    const bool settled = done[l] || std::fabs(f) < 1e-12;
    const double fdot = 1.0 - ec;
    double step = f * fdot / (fdot * fdot + 0.5 * es * f);
    if (i == 0) {
      step = f > limit[l] * fdot ? limit[l] : step;
      step = f < -limit[l] * fdot ? -limit[l] : step;
    }
    // The steps after the first are small: their sine and cosine by the short series.
    const SinCosPair turned = batch::rotate({ea_s[l], ea_c[l]}, batch::sin_cos_small(step));
    const bool is_big = !settled && !(std::fabs(step) < 0.05);
    ecose_out[l] = done[l] ? ecose[l] : ec;
    esine_out[l] = done[l] ? esine[l] : es;
    ea_out[l] = settled ? ea[l] : ea[l] + step;
    ea_s_out[l] = settled ? ea_s[l] : turned.s;
    ea_c_out[l] = settled ? ea_c[l] : turned.c;
    done_out[l] = settled;
    big[l] = is_big;
    all &= settled;
    any_big |= is_big;
  }
  // A first step of 0.05 or more (an eccentric orbit) takes the full routine.
  if (any_big) {
    for (int l = 0; l < W; ++l) {
      const SinCosPair full = batch::sin_cos(ea_out[l]);
      ea_s_out[l] = big[l] ? full.s : ea_s_out[l];
      ea_c_out[l] = big[l] ? full.c : ea_c_out[l];
    }
  }
  return all;
}

// One chunk of W lanes, of which the first n are wanted: every loop runs over all W,
// so that it is vector code from end to end, and the lanes past n (copies of the first)
// count as settled from the start. `redo[l]` is set for a lane that sgp4() must do.
template <int W, class Sets>
[[gnu::always_inline]] inline void chunk(const Sets& S, int n, const double* ts_in, const Sgp4Out& out,
                                         unsigned char* redo) {
  double ts[W];
  for (int l = 0; l < W; ++l) ts[l] = ts_in[l < n ? l : 0];
  double capu[W], axn[W], ayn[W], a[W], xnode[W], limit[W];
  double ea[W], ea_s[W], ea_c[W], ecose[W], esine[W];
  unsigned char done[W], bad[W];
  int warn[W];

  // Secular terms, drag and long-period periodics, as far as Kepler's equation.
  TARVEX_VECTOR_LOOP
  for (int l = 0; l < W; ++l) {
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
    done[l] = l >= n;
    ecose[l] = esine[l] = 0;
  }

  // Kepler's equation for E + omega, the steps of sgp4(), all lanes together until
  // every one has settled (or ten rounds have passed). Each round reads one set of
  // arrays and writes the other, every lane, so that no store depends on a lane.
  double ea2[W], ea_s2[W], ea_c2[W], ecose2[W], esine2[W];
  unsigned char done2[W];
  bool settled_all = false;
  for (int i = 0; i < 10 && !settled_all; i += 2) {
    settled_all = kepler_round<W>(i, capu, axn, ayn, limit, ea, ea_s, ea_c, ecose, esine, done, ea2, ea_s2, ea_c2,
                                  ecose2, esine2, done2);
    if (settled_all) {
      std::copy(ea2, ea2 + W, ea);
      std::copy(ea_s2, ea_s2 + W, ea_s);
      std::copy(ea_c2, ea_c2 + W, ea_c);
      std::copy(ecose2, ecose2 + W, ecose);
      std::copy(esine2, esine2 + W, esine);
      std::copy(done2, done2 + W, done);
      break;
    }
    settled_all = kepler_round<W>(i + 1, capu, axn, ayn, limit, ea2, ea_s2, ea_c2, ecose2, esine2, done2, ea, ea_s,
                                  ea_c, ecose, esine, done);
  }

  // Short-period periodics and the orientation vectors, into local arrays that nothing
  // else can overlap (or the compiler keeps the loop scalar).
  double ox[W], oy[W], oz[W];
  unsigned char again[W];
  TARVEX_VECTOR_LOOP
  for (int l = 0; l < W; ++l) {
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

// The loops, once per instruction set: chunks of 16 lanes, and of 4 for a few values.
#define TARVEX_BATCH_RUNS(suffix, attr)                                                               \
  attr void run_one_##suffix(const OneSet& s, int n, const double* ts, const Sgp4Out& out,            \
                             unsigned char* redo) {                                                  \
    if (n <= 4) chunk<4>(s, n, ts, out, redo);                                                        \
    else chunk<kChunk>(s, n, ts, out, redo);                                                          \
  }                                                                                                   \
  attr void run_many_##suffix(const ManySets& s, int n, const double* ts, const Sgp4Out& out,         \
                              unsigned char* redo) {                                                 \
    chunk<kChunk>(s, n, ts, out, redo);                                                               \
  }
TARVEX_BATCH_RUNS(base, )
#if defined(__x86_64__) && (defined(__clang__) || defined(__GNUC__))
#define TARVEX_BATCH_AVX2 1
TARVEX_BATCH_RUNS(avx2, [[gnu::target("avx2,fma")]])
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
  // A set the loops do not take still gets harmless numbers in their lanes; and the
  // arrays run on to whole chunks, which the loops read in full.
  const SetValues v = covered ? set_values(in, *coef) : set_values(Sgp4Input{}, Sgp4Coef{});
  const std::size_t at = inputs_.size();
  if (at >= fields_[0].size())
    for (auto& f : fields_) f.resize(at + kChunk, 0.0);
  for (int f = 0; f < kFieldCount; ++f) fields_[f][at] = v[static_cast<std::size_t>(f)];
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

Sgp4Series::Sgp4Series(const Sgp4Input& in, const Sgp4Coef& coef)
    : in_(in), coef_(coef), covered_(sgp4_batch_covers(in, coef)) {
  if (covered_) {
    const SetValues v = set_values(in, coef);
    std::copy(v.begin(), v.end(), values_);
  }
}

void Sgp4Series::propagate(const double* tsince, std::size_t n, const Sgp4Out& out) const {
  // A lone value is sgp4()'s: the loops' chains of sines and cosines are built to be
  // overlapped across lanes, and one lane alone waits on each of them in turn.
  if (n == 1 || !covered_) {
    for (std::size_t i = 0; i < n; ++i) redo_lane(i, tsince[i], in_, coef_, out);
    return;
  }
  unsigned char redo[kChunk];
  for (std::size_t b = 0; b < n; b += kChunk) {
    const std::size_t m = std::min<std::size_t>(kChunk, n - b);
    const Sgp4Out part{out.x + b, out.y + b, out.z + b, out.status + b};
    if (covered_) run_one(OneSet{values_}, static_cast<int>(m), tsince + b, part, redo);
    for (std::size_t l = 0; l < m; ++l)
      if (!covered_ || redo[l]) redo_lane(b + l, tsince[b + l], in_, coef_, out);
  }
}

void sgp4_times(const Sgp4Input& in, const Sgp4Coef& coef, const double* tsince, std::size_t n, const Sgp4Out& out) {
  Sgp4Series(in, coef).propagate(tsince, n, out);
}

}  // namespace tarvex
