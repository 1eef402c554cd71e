// Speed of the propagator and of the per-object computation, on the first 100
// near-earth sets of the test fixture, and of the deep-space part on the fixture's
// deep-space sets. bench/compare_satjs.sh runs the near-earth one beside the same
// workload in satellite.js, bench/compare_skyfield.sh beside python3-sgp4's SatrecArray.
// Run: build/bin/tarvex_bench --benchmark_filter='BM_sgp4|BM_sat_compute'
#include <benchmark/benchmark.h>

#include <vector>

#include "orbit/look.h"
#include "orbit/sat_compute.h"
#include "orbit/sgp4.h"
#include "orbit/sgp4_batch.h"
#include "orbit/timeconv.h"
#include "support/tle_fixture.h"

namespace {

using tarvex::Satellite;

// Same choice as bench/satjs_bench.js: file order, period under 225 minutes.
std::vector<Satellite> low_satellites() {
  std::vector<Satellite> out;
  for (auto& f : tarvex::testing::load_tle_fixture(TARVEX_TEST_DATA "/satellites_979.txt")) {
    if (f.sat.kepler.mean_motion > 1440.0f / 225.0f) out.push_back(f.sat);
    if (out.size() == 100) break;
  }
  return out;
}

// Every set of period 225 minutes or more, in file order: geostationary, navigation,
// Molniya-type and other high orbits, resonant ones among them.
std::vector<Satellite> deep_satellites() {
  std::vector<Satellite> out;
  for (auto& f : tarvex::testing::load_tle_fixture(TARVEX_TEST_DATA "/satellites_979.txt"))
    if (f.sat.kepler.sgp4_coef->deep) out.push_back(f.sat);
  return out;
}

// Call k propagates set k % 100 at (k / 100 % 432) * 10 minutes from its epoch: three
// days in steps of ten minutes.
double tsince_of(std::size_t k) { return static_cast<double>(k / 100 % 432) * 10.0; }

void BM_sgp4(benchmark::State& state) {
  const auto sats = low_satellites();
  std::size_t k = 0;
  double pos[3];
  for (auto _ : state) {
    const auto& ks = sats[k % sats.size()].kepler;
    benchmark::DoNotOptimize(tarvex::sgp4(tsince_of(k), ks.sgp4_in, *ks.sgp4_coef, pos));
    benchmark::DoNotOptimize(pos);
    ++k;
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_sgp4);

// The same three days on the deep-space sets.
void BM_sgp4_deep(benchmark::State& state) {
  const auto sats = deep_satellites();
  std::size_t k = 0;
  double pos[3];
  for (auto _ : state) {
    const auto& ks = sats[k % sats.size()].kepler;
    benchmark::DoNotOptimize(tarvex::sgp4(tsince_of(k), ks.sgp4_in, *ks.sgp4_coef, pos));
    benchmark::DoNotOptimize(pos);
    ++k;
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_sgp4_deep);

// The initialisation of a deep-space set: lunar-solar coefficients and, for a resonant
// orbit, the integrator's checkpoints 200 days each way.
void BM_sgp4_init_deep(benchmark::State& state) {
  const auto sats = deep_satellites();
  std::size_t k = 0;
  for (auto _ : state) {
    tarvex::Sgp4Coef c;
    tarvex::sgp4_init(sats[k % sats.size()].kepler.sgp4_in, c);
    benchmark::DoNotOptimize(c);
    ++k;
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_sgp4_init_deep);
// The same propagations, a hundred at a time: set k of the hundred at its own time, as
// a tracking tick propagates every shown satellite. items_per_second counts
// propagations, so 1e9 / items_per_second is the time of one.
void BM_sgp4_batch_sets(benchmark::State& state) {
  const auto sats = low_satellites();
  tarvex::Sgp4Batch batch;
  for (const Satellite& s : sats) batch.add(s.kepler.sgp4_in, s.kepler.sgp4_coef);
  const std::size_t n = batch.size();
  std::vector<double> t(n), x(n), y(n), z(n);
  std::vector<int> status(n);
  std::size_t k = 0;
  for (auto _ : state) {
    for (std::size_t i = 0; i < n; ++i) t[i] = tsince_of(k + i);
    batch.propagate(t.data(), {x.data(), y.data(), z.data(), status.data()});
    benchmark::DoNotOptimize(x.data());
    benchmark::ClobberMemory();
    k += n;
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
}
BENCHMARK(BM_sgp4_batch_sets);

// One set at a block of 64 consecutive seconds, as the pass search screens a pass.
void BM_sgp4_batch_times(benchmark::State& state) {
  const auto sats = low_satellites();
  constexpr std::size_t n = 64;
  double t[n], x[n], y[n], z[n];
  int status[n];
  std::size_t k = 0;
  for (auto _ : state) {
    const auto& ks = sats[k % sats.size()].kepler;
    const double t0 = tsince_of(k * 100);
    for (std::size_t i = 0; i < n; ++i) t[i] = t0 + static_cast<double>(i) / 60.0;
    tarvex::sgp4_times(ks.sgp4_in, *ks.sgp4_coef, t, n, {x, y, z, status});
    benchmark::DoNotOptimize(x);
    benchmark::ClobberMemory();
    ++k;
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
}
BENCHMARK(BM_sgp4_batch_times);

// The whole per-tick entry: calendar time, propagation, sub-point, look angles, mount
// angles, range, and range rate (a second propagation).
void BM_sat_compute(benchmark::State& state) {
  auto sats = low_satellites();
  tarvex::GeoPos observer;
  observer.lat = 52.0f * 3.14159262f / 180.0f;
  observer.lon = 5.0f * 3.14159262f / 180.0f;
  const tarvex::LookConfig cfg;
  const tarvex::GeoPos fixed;
  std::size_t k = 0;
  for (auto _ : state) {
    Satellite& s = sats[k % sats.size()];
    const std::int64_t t = s.orbit.epoch_unix + static_cast<std::int64_t>(tsince_of(k) * 60.0);
    benchmark::DoNotOptimize(tarvex::sat_compute(tarvex::unix_to_tm(t), s, nullptr, &observer, true, cfg, fixed));
    ++k;
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_sat_compute);

}  // namespace

BENCHMARK_MAIN();
