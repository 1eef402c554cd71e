// Speed of the prediction run: every pass of 100 near-earth satellites over 30 days at
// the default station, horizon and detect 0 (the work of "tarvex-cli passes --elements
// leo100.txt --from '2018-01-21 00:00:00' --days 30 --horizon 0 --detect 0").
// bench/compare_ephem.sh runs it beside the same listing in python3-ephem.
// Run: build/bin/tarvex_bench --benchmark_filter=BM_predict_all
#include <benchmark/benchmark.h>

#include "orbit/angles.h"
#include "orbit/timeconv.h"
#include "predict/predict_run.h"
#include "support/tle_fixture.h"

namespace {

using namespace tarvex;

// Same choice as bench/ephem_passes.py: file order, period under 225 minutes.
SatList low_satellites() {
  SatList out;
  for (auto& f : testing::load_tle_fixture(TARVEX_TEST_DATA "/satellites_979.txt")) {
    if (f.sat.kepler.mean_motion > 1440.0f / 225.0f) {
      Satellite& s = out.emplace_back(f.sat);
      s.sel = 1;
    }
    if (out.size() == 100) break;
  }
  return out;
}

void BM_predict_all(benchmark::State& state) {
  SatList sats = low_satellites();
  TimeRec start;
  start.year = 118;
  start.mon = 0;
  start.mday = 21;
  TimeRec range;
  range.mday = 30;
  PredictParams p;
  p.observer.lon = static_cast<float>(deg_to_rad(5.0));
  p.observer.lat = static_cast<float>(deg_to_rad(52.0));
  p.horizon = predict_window_angle(0);
  p.detect = predict_window_angle(0);
  p.flip_elev = predict_window_angle(83.01);
  p.threads = static_cast<int>(state.range(0));
  std::size_t passes = 0;
  for (auto _ : state) {
    PassList l = predict_all(sats, false, start, range, p, null_sink());
    passes = l.size();
    benchmark::DoNotOptimize(l);
  }
  state.counters["passes"] = static_cast<double>(passes);
}
BENCHMARK(BM_predict_all)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
