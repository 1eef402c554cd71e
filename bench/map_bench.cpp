// Speed of the world map at ppl 6 (a 2160 x 1080 canvas): the per-tick shading, which
// rebuilds every pixel from the background copy with the night side, against a plain
// copy of the same buffer in the same run (target: at most 5 times the copy); and the
// rendering of the bundled map image into that canvas, done on every view change.
// Run: build/bin/tarvex_bench --benchmark_filter='BM_map'
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "map/map_draw.h"
#include "map/map_image.h"
#include "orbit/angles.h"
#include "prefs/pref_table.h"

namespace {

using namespace tarvex;

constexpr int kW = 2160, kH = 1080;
const std::string kMap = std::string(TARVEX_TEST_DATA) + "/../../data/earthmap.gif";

// The canvas after a background rendering of the bundled map at ppl 6.
struct Ppl6 {
  MapView view;
  RGBI canvas;
  MapBackground bg;
  Settings settings;
  Ppl6() {
    map_resize(view, kW, kH);
    canvas.renew(kW, kH);
    render_background(kMap, view, canvas, null_sink());
    keep_background(canvas, bg);
    build_pref_defaults(settings);
  }
};

Ppl6& ppl6() {
  static Ppl6 p;
  return p;
}

void BM_map_copy_ppl6(benchmark::State& state) {
  Ppl6& p = ppl6();
  for (auto _ : state) {
    std::memcpy(p.canvas.rgbbuf.data(), p.bg.rgb.data(), p.bg.rgb.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(p.bg.rgb.size()));
}
BENCHMARK(BM_map_copy_ppl6);

// The sun at a January noon over the Atlantic, and at a June solstice over Asia.
void BM_map_shade_ppl6(benchmark::State& state) {
  Ppl6& p = ppl6();
  GeoPos sun;
  sun.lon = static_cast<float>(deg_to_rad(state.range(0) ? 95.0 : -15.0));
  sun.lat = static_cast<float>(deg_to_rad(state.range(0) ? 23.44 : -20.0));
  for (auto _ : state) {
    shade_map(p.canvas, p.bg, p.view, &sun, p.settings);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(p.bg.rgb.size()));
}
BENCHMARK(BM_map_shade_ppl6)->Arg(0)->Arg(1);

void BM_map_render_bundled_ppl6(benchmark::State& state) {
  Ppl6& p = ppl6();
  for (auto _ : state) {
    render_background(kMap, p.view, p.canvas, null_sink());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_map_render_bundled_ppl6)->Unit(benchmark::kMillisecond);

}  // namespace
