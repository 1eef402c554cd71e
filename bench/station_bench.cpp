// Speed of one tick of the tracking cycle on the bundled station: every one of the 54
// satellites of data/weather.txt shown, NOAA 19 followed through its pass of
// 2018-01-22 03:27 with position output on (the command is made; no link is open), the
// Sun, Moon and fixed point in the list. The work of one tick of "tarvex-cli station
// --show-all", without the sleep.
// BM_station_tick_979 is the same tick with every set of tests/data/satellites_979.txt
// shown (and NOAA 19 followed): the map and list of a station that shows a whole
// catalogue.
// Run: build/bin/tarvex_bench --benchmark_filter=BM_station_tick
#include <benchmark/benchmark.h>

#include "orbit/timeconv.h"
#include "platform/ui_sink.h"
#include "station/station.h"
#include "station/tracking.h"

namespace {

using namespace tarvex;

void station_tick(benchmark::State& state, const char* elements) {
  Station st;
  StationFiles files;
  files.ini = TARVEX_TEST_DATA "/../../data/tarvex.ini";
  files.elements = {elements};
  const std::int64_t start = 1516591624 - 60;  // a minute before AOS
  if (!load_station(files, start, st, null_sink()).empty()) {
    state.SkipWithError("cannot load the bundled station");
    return;
  }
  int shown = 0;
  for (Satellite& s : st.app.sats) {
    s.sel = 0;
    s.vis = s.kind == SAT_NORMAL || s.kind == SAT_GEO;
    shown += s.vis;
  }
  st.app.now = unix_to_tm(start);
  follow_satellite(st.app, st.settings, sat_find(st.app.sats, "NOAA 19")->id, null_sink());
  st.app.output_on = 1;
  TrackingCycle cycle;
  std::int64_t t = start;
  for (auto _ : state) {
    update_all(st.app, st.settings, cycle, unix_to_tm(t), null_sink());
    t = t + 1 > start + 1200 ? start : t + 1;  // round and round through the pass
  }
  state.counters["shown"] = shown;
}
void BM_station_tick(benchmark::State& state) { station_tick(state, TARVEX_TEST_DATA "/../../data/weather.txt"); }
BENCHMARK(BM_station_tick)->Unit(benchmark::kMicrosecond);

void BM_station_tick_979(benchmark::State& state) { station_tick(state, TARVEX_TEST_DATA "/satellites_979.txt"); }
BENCHMARK(BM_station_tick_979)->Unit(benchmark::kMicrosecond);

}  // namespace
