// Speed of the prediction run: every pass of 100 near-earth satellites over 30 days at
// the default station, horizon and detect 0 (the work of "tarvex-cli passes --elements
// leo100.txt --from '2018-01-21 00:00:00' --days 30 --horizon 0 --detect 0").
// bench/compare_ephem.sh runs it beside the same listing in python3-ephem.
// bench/compare_skyfield.sh runs it beside skyfield's find_events on the same sets.
// BM_predict_all_reference times the search that steps through every second, in the
// same run, for the speed-up. Run: build/bin/tarvex_bench --benchmark_filter=BM_predict
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <thread>

#include "orbit/angles.h"
#include "orbit/timeconv.h"
#include "predict/pass_search.h"
#include "predict/predict_run.h"
#include "platform/ui_sink.h"
#include "station/station.h"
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

TimeRec bench_start() {
  TimeRec start;
  start.year = 118;
  start.mon = 0;
  start.mday = 21;
  return start;
}

PredictParams bench_params(int threads) {
  PredictParams p;
  p.observer.lon = static_cast<float>(deg_to_rad(5.0));
  p.observer.lat = static_cast<float>(deg_to_rad(52.0));
  p.horizon = predict_window_angle(0);
  p.detect = predict_window_angle(0);
  p.flip_elev = predict_window_angle(83.01);
  p.threads = threads;
  return p;
}

void BM_predict_all(benchmark::State& state) {
  SatList sats = low_satellites();
  TimeRec range;
  range.mday = 30;
  const PredictParams p = bench_params(static_cast<int>(state.range(0)));
  std::size_t passes = 0;
  for (auto _ : state) {
    PassList l = predict_all(sats, false, bench_start(), range, p, null_sink());
    passes = l.size();
    benchmark::DoNotOptimize(l);
  }
  state.counters["passes"] = static_cast<double>(passes);
}
BENCHMARK(BM_predict_all)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The same passes by the search that steps through every second (one thread): the
// speed before the screened search, measured in the same run.
void BM_predict_all_reference(benchmark::State& state) {
  SatList sats = low_satellites();
  const PredictParams p = bench_params(1);
  const TimeRec start = bench_start();
  TimeRec end = start;
  end.mday += 30;
  const std::int64_t end_unix = tm_to_unix(end);
  std::size_t passes = 0;
  for (auto _ : state) {
    passes = 0;
    for (const Satellite& sat : sats) {
      PassQuery q;
      q.start_tm = start;
      q.end_tm = unix_to_tm(end_unix);
      q.horizon = p.horizon;
      q.min_max_elev = p.detect;
      q.flip_elev = p.flip_elev;
      PassInfo pass;
      while (find_pass_reference(p.observer, sat, pass, q, 1)) ++passes;
    }
  }
  state.counters["passes"] = static_cast<double>(passes);
}
BENCHMARK(BM_predict_all_reference)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The prediction window's "Predict" on the bundled station as it opens: the selected
// and shown satellites of data/tarvex.ini over the default month from 2018-01-21, the
// window's thresholds (the settings' whole degrees), every processor as the window
// takes them (up to 8; argument 0), or one thread (argument 1, whose CPU time is then
// the whole work).
void BM_predict_window_month(benchmark::State& state) {
  Station st;
  StationFiles files;
  files.ini = TARVEX_TEST_DATA "/../../data/tarvex.ini";
  files.elements = {TARVEX_TEST_DATA "/../../data/weather.txt"};
  const TimeRec start = bench_start();
  TimeRec t = start;
  if (!load_station(files, tm_to_unix(t), st, null_sink()).empty()) {
    state.SkipWithError("cannot load the bundled station");
    return;
  }
  SatList work;
  for (const Satellite& s : st.app.sats)
    if (s.kind != SAT_GEO && (s.sel || s.vis)) work.push_back(s);
  PredictParams p = predict_params(st.settings);
  p.horizon = predict_window_angle(std::round(rad_to_deg(st.settings.elev_horizon)));
  p.detect = predict_window_angle(std::round(rad_to_deg(st.settings.elev_detect)));
  p.threads = state.range(0) == 1 ? 1 : static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
  const TimeRec range = st.app.predict_range;
  std::size_t passes = 0;
  for (auto _ : state) {
    PassList l = predict_all(work, true, start, range, p, null_sink());
    passes = l.size();
    benchmark::DoNotOptimize(l);
  }
  state.counters["satellites"] = static_cast<double>(work.size());
  state.counters["passes"] = static_cast<double>(passes);
}
BENCHMARK(BM_predict_window_month)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
