// Feeds arbitrary text to the preference reader, then runs what it loaded through the
// code that uses those values: the pass search with its thresholds, the pass list and
// table in local time, the track writer with its format and rotor models, the look
// angles with the observer and the high-pass flip, the clock offsets and the link
// parameters. Whatever the file holds, nothing may crash, hang or reach undefined
// behaviour (the sanitizers stop at the first), every text field stays within its
// capacity and every number within what its key allows.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "elements/keplerfile.h"
#include "orbit/clock.h"
#include "orbit/look.h"
#include "orbit/timeconv.h"
#include "platform/ui_sink.h"
#include "predict/local_time.h"
#include "predict/pass_search.h"
#include "predict/pass_table.h"
#include "predict/rotor_error.h"
#include "predict/track.h"
#include "prefs/pref_load.h"
#include "prefs/pref_table.h"
#include "rotor/link.h"

namespace {

using namespace tarvex;

// 2018-01-21 02:50 UTC: NOAA 19 passes over the default observer a few minutes later.
constexpr std::int64_t kStart = 1516503000;

// NOAA 19 of the bundled weather file, and a sink for the written tables and tracks.
struct PrefFuzzFixture {
  SatList sats;
  const Satellite* sat = nullptr;
  std::FILE* null = nullptr;
};

const PrefFuzzFixture& fixture() {
  static const PrefFuzzFixture f = [] {
    PrefFuzzFixture x;
    static char text[] =
        "NOAA 19\n"
        "1 33591U 09005A   18020.91958580  .00000107  00000-0  83477-4 0  9992\n"
        "2 33591  99.1238 356.1693 0014450  24.0615 336.1228 14.12247534461122\n";
    std::FILE* f = fmemopen(text, sizeof text - 1, "r");
    read_sets(f, "*", x.sats, SetFormat::Tle, kStart);
    std::fclose(f);
    if (x.sats.size() != 1) std::abort();
    x.sat = &x.sats.front();
    x.null = std::fopen("/dev/null", "w");
    if (!x.null) std::abort();
    return x;
  }();
  return f;
}

// A pass with fixed times, so the tables always have a row whatever the observer.
PassInfo fixed_pass(SatId sat) {
  PassInfo p;
  p.sat = sat;
  p.aos_time = static_cast<std::int32_t>(kStart + 60);
  p.max_time = p.aos_time + 400;
  p.los_time = p.aos_time + 800;
  p.aos_tm = unix_to_tm(p.aos_time);
  p.max_tm = unix_to_tm(p.max_time);
  p.los_tm = unix_to_tm(p.los_time);
  p.max_elev = 0.7f;
  p.flip_start_time = p.max_time - 20;
  p.flip_end_time = p.max_time + 20;
  return p;
}

void check_loaded(Settings& s) {
  for (const PrefRow& row : pref_table()) {
    if (row.kind == PrefKind::String && row.text(s).size() >= row.capacity) std::abort();
    if (!row.ranged) continue;
    double v = 0;
    if (row.kind == PrefKind::Integer) v = row.integer(s);
    else if (row.kind == PrefKind::Float) v = row.real(s);
    else continue;
    // The float round trip of the reader may land a hair outside a bound.
    const double slack = 1e-3 * (1 + std::fabs(row.range.max) + std::fabs(row.range.min));
    if (!(v >= row.range.min - slack && v <= row.range.max + slack)) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const PrefFuzzFixture& fx = fixture();
  Settings s;
  build_pref_defaults(s);
  read_pref_text(std::string_view(reinterpret_cast<const char*>(data), size), s, null_sink());
  check_loaded(s);
  (void)format_pref_file(s);
  to_internal_units(s);

  const LinkParams link = link_params_from_settings(s);
  if (link.tcp_port < 0 || link.tcp_port > 65535) std::abort();

  // The pass search with the loaded observer and thresholds, over an hour.
  PassList passes;
  PassQuery q;
  q.start_tm = unix_to_tm(kStart);
  q.end_tm = unix_to_tm(kStart + 3600);
  q.min_max_elev = s.elev_detect;
  q.horizon = s.elev_horizon;
  q.flip_elev = s.passflip_start_elev;
  PassInfo& found = pass_append(passes);
  found.sat = fx.sat->id;
  if (!find_pass(s.observer, *fx.sat, found, q, 0)) passes.clear();
  passes.push_back(fixed_pass(fx.sat->id));

  (void)prediction_rows(passes, fx.sats, s.localtime_utcoffset, s.freq_high);
  write_pass_table(fx.null, passes, fx.sats, s.localtime_utcoffset);

  // Look angles, with the high-pass rule of the first pass, through its maximum.
  const LookConfig cfg = look_config(s);
  const PassInfo& pass = passes.front();
  LookAngles prev;
  RotorAzError az_error;
  RotorSpeedError speed_error;
  for (std::int32_t t = pass.max_time - 30; t <= pass.max_time + 30; t += 15) {
    GeoPos pos;
    LookAngles look;
    const TimeRec tm = unix_to_tm(t);
    LookAngles point = sat_look(tm, *fx.sat, &pass, &s.observer, &pos, &look, cfg);
    range_rate(tm, *fx.sat, s.observer, look, cfg);
    (void)az_error(&prev, &look, s.ax_maxspeed);
    (void)speed_error(&point, s.ax_maxspeed, s.ey_maxspeed);
    prev = look;
  }

  // Ten seconds of track at the loaded repetition time, in the loaded format. The
  // command line's azimuth speed takes the preference speed, a value of the same kind.
  TrackInputs inputs;
  inputs.max_azimspeed = s.ax_maxspeed;
  PassTrack track;
  const TimeRec t0 = pass.max_tm;
  const TimeRec t1 = unix_to_tm(pass.max_time + 10);
  write_track(fx.null, *fx.sat, t0, t1, s, inputs, nullptr, null_sink());
  write_track(nullptr, *fx.sat, t0, t1, s, inputs, &track, null_sink());

  // Local and offset times.
  (void)local_hours(t0, s.localtime_utcoffset);
  (void)local_time(t0, s.localtime_utcoffset);
  const ClockOffsets offsets = clock_offsets(s, s.rep_time);
  UtcClock clock;
  (void)clock.at_ms(kStart, s.localtime_utcoffset, &offsets);
  (void)clock.at_ms(kStart, s.localtime_utcoffset, &offsets);
  return 0;
}
