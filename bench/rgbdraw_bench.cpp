// Speed of the RGB drawing primitives on a map-sized buffer (1440 x 720): the map
// redraws satellite marks, footprint circles, names and track lines on every tick.
// Run: build/bin/tarvex_bench --benchmark_filter='BM_rgb'
#include <benchmark/benchmark.h>

#include "raster/rgbdraw.h"

namespace {

using tarvex::RGBI;
using tarvex::RgbColor;

constexpr int kW = 1440, kH = 720;
const RgbColor kInk{0, 255, 200, 0};

RGBI map_buffer() {
  RGBI b;
  b.renew(kW, kH);
  return b;
}

// A footprint: an outline circle of radius 150, partly over the right edge.
void BM_rgb_circle_outline(benchmark::State& state) {
  RGBI b = map_buffer();
  int k = 0;
  for (auto _ : state) {
    draw_rgbcircle(&b, kInk, 100 + (k++ % 1400), 360, 150, false);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_rgb_circle_outline);

// A sun or moon disc of radius 10.
void BM_rgb_disc_small(benchmark::State& state) {
  RGBI b = map_buffer();
  int k = 0;
  for (auto _ : state) {
    draw_rgbcircle(&b, kInk, 20 + (k++ % 1400), 300, 10, true);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_rgb_disc_small);

// A track segment of about 40 pixels.
void BM_rgb_line_short(benchmark::State& state) {
  RGBI b = map_buffer();
  int k = 0;
  for (auto _ : state) {
    const int x = k++ % 1400;
    draw_rgbline(&b, kInk, x, 100, x + 37, 115);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_rgb_line_short);

// A satellite name label.
void BM_rgb_string_name(benchmark::State& state) {
  RGBI b = map_buffer();
  int k = 0;
  for (auto _ : state) {
    draw_rgbstring(&b, kInk, (k++ % 1300), 400, "NOAA 19");
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_rgb_string_name);

}  // namespace
