// The built-in weather-satellite table. Every matching row is applied in order, so a
// later row overrides an earlier one (a name holding both "19" and "15" ends with the
// values of "19").
#include "elements/weather_table.h"

#include <initializer_list>
#include <string_view>

namespace tarvex {
namespace {

constexpr float kScanAngle55_4 = 0.9669123888015747f;  // 55.4 degrees in radians
constexpr float kScanAngle58_3 = 1.0175269842147827f;  // 58.3 degrees in radians
constexpr int kPixelsAvhrr = 2048;
constexpr int kPixelsMsuMr = 1540;

struct FreqRow {
  std::initializer_list<std::string_view> all;  // every one must occur...
  std::initializer_list<std::string_view> any;  // ...and one of these, when given
  float high;   // MHz
  float low;    // MHz
  char mark;
};

const FreqRow kFreqTable[] = {
    {{"NOAA", "15"}, {}, 1702.5f, 137.62f, 'P'},
    {{"NOAA", "16"}, {}, 0, 0, 'P'},
    {{"NOAA", "17"}, {}, 0, 0, 'P'},
    {{"NOAA", "18"}, {}, 1707.0f, 137.9125f, 'P'},
    {{"NOAA", "19"}, {}, 1698.0f, 137.1f, 'P'},
    {{"NOAA", "20"}, {}, 7812.0f, 0, 'Q'},
    {{"METEOR"}, {}, 1700.0f, 137.9f, 'P'},
    {{}, {"METOP-A", "METOP-B", "METOP-C"}, 1701.3f, 0, 'Q'},
    {{}, {"YUN 3A", "YUN 3B"}, 1704.5f, 0, 'Q'},
    {{"YUN 3C"}, {}, 1701.3f, 0, 'Q'},
};

bool contains(std::string_view name, std::string_view what) { return name.find(what) != std::string_view::npos; }

bool matches(std::string_view name, const FreqRow& row) {
  for (std::string_view w : row.all)
    if (!contains(name, w)) return false;
  if (row.any.size() == 0) return true;
  for (std::string_view w : row.any)
    if (contains(name, w)) return true;
  return false;
}

void apply_frequencies(Satellite& sat) {
  if (sat.freq_high != 0) return;
  for (const FreqRow& row : kFreqTable) {
    if (!matches(sat.name, row)) continue;
    sat.freq_high = row.high;
    sat.freq_low = row.low;
    sat.freq_mark = row.mark;
  }
}

}  // namespace

void apply_weather_params(Satellite& sat) {
  const std::string_view n = sat.name;
  OrbitInfo& o = sat.orbit;
  if (contains(n, "NOAA") || contains(n, "METOP")) {
    o.line_param = kScanAngle55_4;
    o.line_pixels = kPixelsAvhrr;
    apply_frequencies(sat);
  } else if (contains(n, "METEOR")) {
    o.line_param = kScanAngle55_4;
    o.line_pixels = kPixelsMsuMr;
    apply_frequencies(sat);
  } else if (contains(n, "FENG")) {
    o.line_param = kScanAngle55_4;
    o.line_pixels = kPixelsAvhrr;
    apply_frequencies(sat);
  } else if (contains(n, "SEASTAR??")) {
    o.line_param = kScanAngle58_3;
    o.line_pixels = kPixelsAvhrr;
  } else {
    o.line_param = 0;
  }
}

}  // namespace tarvex
