/*
 * Runs pass searches and reports their results: every pass of one satellite over a range, the
 * passes of all chosen satellites merged by rise time, the pass already under way at a start time,
 * and the next-pass lines of the message area. Each search fills a PassQuery from the thresholds
 * and then calls find_pass repeatedly. predict_all can spread satellites over threads, and it
 * keeps the result identical to a one-thread run. Progress is shown either by predict_all, when
 * there is more than one satellite, or by predict_sat, when there is one.
 */
#include "predict/predict_run.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <thread>
#include <vector>

#include "orbit/angles.h"
#include "orbit/timeconv.h"
#include "platform/capacity.h"
#include "predict/local_time.h"
#include "predict/track.h"
#include "prefs/settings.h"

namespace tarvex {
namespace {

// One line of the message area, cut at its capacity; the format is checked against the
// arguments like printf's.
[[gnu::format(printf, 3, 4)]] void message_linef(UiSink& ui, bool clear, const char* fmt, ...) {
  char buf[kLineCap];
  std::va_list args;
  va_start(args, fmt);
  // vsnprintf cuts the text at kLineCap-1 characters and always ends it with a terminator.
  std::vsnprintf(buf, sizeof buf, fmt, args);
  va_end(args);
  ui.message_line(buf, clear);
}

}  // namespace

// For example, 90 degrees gives about 1.5708 rad.
float predict_window_angle(double degrees) { return static_cast<float>(degrees * kPiD / 180.0); }

PredictParams predict_params(const Settings& settings) {
  PredictParams p;
  p.horizon = settings.elev_horizon;
  p.detect = settings.elev_detect;
  p.flip_elev = settings.passflip_start_elev;
  p.observer = settings.observer;
  // The thread count is left at its default of 1, so callers set it themselves.
  return p;
}

std::optional<PassInfo> pass_in_progress(const Satellite& sat, const TimeRec& start, const PredictParams& p) {
  TimeRec at = start;
  const std::int64_t start_unix = tm_to_unix(at);
  PassQuery q;
  q.start_tm = start;
  q.end_tm = TimeRec{};  // a day on
  q.min_max_elev = p.detect;
  q.horizon = p.horizon;
  q.flip_elev = p.flip_elev;
  PassInfo pass;
  pass.sat = sat.id;
  // A pass is in progress only when its rise is found before `start`; a rise at or after `start`
  // means nothing is up yet.
  if (!find_pass(p.observer, sat, pass, q, 0) || pass.aos_time >= start_unix) return std::nullopt;
  // The pass must reach both the detection elevation and strictly above the horizon to count.
  if (pass.max_elev < p.detect || pass.max_elev <= p.horizon) return std::nullopt;
  return pass;
}

PassList predict_sat(Satellite& sat, const TimeRec& start, const TimeRec& end, int nsats,
                     const PredictParams& params, UiSink& ui) {
  PassList result;
  if (sat.kind != SAT_NORMAL && sat.kind != SAT_GEO) return result;
  PassQuery q;
  q.start_tm = start;
  // Minutes, seconds and milliseconds are zeroed so that the search begins on the full hour of
  // `start`.
  q.start_tm.sec = 0;
  q.start_tm.min = 0;
  q.start_tm.msec = 0;
  q.end_tm = end;
  q.min_max_elev = params.detect;
  q.horizon = params.horizon;
  q.flip_elev = params.flip_elev;
  q.dir_filter = 0;
  TimeRec s = q.start_tm, e = q.end_tm;
  const std::int64_t from = tm_to_unix(s);
  std::int64_t to = tm_to_unix(e);
  // Past the last supported second the search's own calendar and the broken-down times
  // it records part by a day; a range reaching beyond it is searched up to it.
  if (to > kEndTimeUnix) {
    to = kEndTimeUnix;
    q.end_tm = unix_to_tm(to);
  }
  // With two or more satellites the caller shows the progress instead, so this window is only for
  // a single satellite.
  const bool progress = nsats < 2;
  if (progress) ui.progress_open("Predicting...", false);
  if (to > from) {
    const double range = static_cast<double>(to) - from;
    bool cancel = false;
    PassInfo pass;
    pass.sat = sat.id;
    // Each round reads the pass found from q.start_tm onward, so progress is taken from how far
    // q.start_tm has moved. For example, a 3600 s range with 1800 s left reports
    // (3600-1800-1)/3600, about 0.4997.
    while (!cancel && find_pass(params.observer, sat, pass, q, 1)) {
      if (pass.max_elev >= params.detect && pass.max_elev > params.horizon) {
        PassInfo& node = pass_append(result);
        node = pass;
        node.sat = sat.id;
      }
      // Every pass the search returns is left in `sat.pass`, including one dropped by the
      // thresholds.
      sat.pass = pass;
      if (progress) {
        TimeRec now = q.start_tm;
        const double remaining = static_cast<double>(to - tm_to_unix(now));
        cancel = ui.progress_update((range - remaining - 1) / range);
      }
    }
  }
  if (progress) ui.progress_close();
  return result;
}

TimeRec predict_end(const TimeRec& start, const TimeRec& range) {
  TimeRec end = start;
  end.mday += range.mday;
  end.mon += range.mon;
  // This call is made for its effect of normalising `end` in place; for example, mon 11 plus 2
  // months becomes mon 1 of the next year.
  tm_to_unix(end);
  return end;
}

PassList predict_all(SatList& sats, bool include_visible, const TimeRec& start, const TimeRec& range,
                     const PredictParams& params, UiSink& ui) {
  // Only orbiting satellites have passes: the Sun, the Moon and fixed points do not
  // count in the progress either.
  std::vector<Satellite*> counted;
  for (Satellite& s : sats)
    if (s.kind == SAT_NORMAL && (s.sel || (include_visible && s.vis))) counted.push_back(&s);
  const int total = static_cast<int>(counted.size());
  const bool progress = total > 1;
  if (progress) ui.progress_open("Predicting...", false);
  const TimeRec end = predict_end(start, range);

  std::vector<PassList> lists(counted.size());
  // The thread count is clamped to the number of satellites and to at least 1; for example, 8
  // threads over 3 satellites gives 3, and 0 satellites gives 1.
  const int threads = std::max(1, std::min(params.threads, total));
  bool cancel = false;
  if (threads == 1) {
    for (int i = 0; i < total && !cancel; ++i) {
      // Passing `total` as nsats means predict_sat opens its own progress window only when there
      // is exactly one satellite.
      if (counted[i]->kind == SAT_NORMAL) lists[i] = predict_sat(*counted[i], start, end, total, params, ui);
      if (progress) cancel = ui.progress_update((i + 1.0) / total);
    }
  } else {
    // Each satellite is searched on its own; the lists are joined in satellite order,
    // so the result does not depend on which thread finished first.
    std::atomic<int> next{0};
    std::atomic<bool> stop{false};
    std::vector<std::atomic<bool>> done(counted.size());
    UiSink& quiet = null_sink();  // worker threads show nothing
    auto work = [&] {
      // Each thread takes the next unclaimed index from the shared counter, so each satellite is
      // searched once, and `stop` keeps threads from taking more after a cancel.
      for (int i; !stop && (i = next++) < total;) {
        if (counted[i]->kind == SAT_NORMAL) lists[i] = predict_sat(*counted[i], start, end, total, params, quiet);
        done[i] = true;
        done[i].notify_all();
      }
    };
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; ++t) pool.emplace_back(work);
    // The calling thread does work too; only after its own loop ends does it report progress.
    work();
    int kept = total;
    for (int i = 0; i < total && !cancel; ++i) {
      // Progress is reported in satellite order, and each step waits until that satellite's list
      // is done.
      done[i].wait(false);
      if (progress) cancel = ui.progress_update((i + 1.0) / total);
      // After a cancel at i, lists beyond i are cleared below even if a worker already finished
      // them.
      if (cancel) kept = i + 1;
    }
    stop = true;
    for (std::thread& th : pool) th.join();
    // Keep what one thread would have kept: the satellites up to the cancel.
    for (int i = kept; i < total; ++i) lists[i].clear();
  }
  if (progress) ui.progress_close();

  PassList all;
  // splice moves the nodes without copying them and leaves each list empty.
  for (PassList& l : lists) all.splice(all.end(), l);
  // Rise times ascending; equal rise times keep their order (a stable sort gives the
  // order of the exchange sort that swaps only on a strictly earlier rise).
  all.sort([](const PassInfo& a, const PassInfo& b) { return a.aos_time < b.aos_time; });
  return all;
}

void next_pass_text(UiSink& ui, Satellite& sat, const PassInfo* given, int skip, const TimeRec& now,
                    const Settings& settings, const TrackInputs& inputs, PassTrack* track) {
  if (sat.kind == SAT_GEO || sat.kind == SAT_FIXED) return;
  // The look angles as they were before the search are put back after it.
  const LookAngles saved_look = sat.look;
  PassInfo pass;
  pass.sat = sat.id;
  // A given pass counts as found without any search.
  int found = 1;
  NoPass why = NoPass::kSearchEnd;
  if (given) {
    pass = *given;
  } else {
    PassQuery q;
    q.start_tm = now;
    q.start_tm.msec = 0;
    q.end_tm = TimeRec{};
    q.min_max_elev = settings.elev_detect;
    q.horizon = settings.elev_horizon;
    q.flip_elev = settings.passflip_start_elev;
    q.dir_filter = 0;
    found = find_pass(settings.observer, sat, pass, q, skip);
    why = q.no_pass;
  }
  sat.look = saved_look;
  const char* name = sat.name.c_str();
  if (!found) {
    if (why == NoPass::kNeverSets) message_linef(ui, true, "%s never sets\n", name);
    else if (why == NoPass::kNeverRises) message_linef(ui, true, "%s never rises\n", name);
    else message_linef(ui, true, "%s Can't predict\n", name);
    return;
  }
  if (pass.max_elev < settings.elev_detect) {
    message_linef(ui, true, "No pass for %s\n", name);
    return;
  }
  sat.pass = pass;
  sat.pass.sat = sat.id;
  const float off = utc_offset_at(settings, pass.aos_time);
  const TimeRec aos = local_hours(pass.aos_tm, off);
  const TimeRec mx = local_hours(pass.max_tm, off);
  const TimeRec los = local_hours(pass.los_tm, off);
  auto hms = [](const TimeRec& t) {
    char b[16];
    std::snprintf(b, sizeof b, "%02d:%02d:%02d", t.hour, t.min, t.sec);
    return std::string(b);
  };
  // The pass length is in whole seconds and shown as minutes and seconds; for example, 754 s shows
  // as "12:34".
  const int length = static_cast<int>(pass.los_time - pass.aos_time);
  message_linef(ui, true, "Next pass: %s\n", name);
  message_linef(ui, false, "Start: %s (%02d-%02d)\n", hms(aos).c_str(), aos.mday, aos.mon + 1);
  message_linef(ui, false, "Max. : %s @ %.0f (%s)\n", hms(mx).c_str(), rad_to_deg(pass.max_elev),
                pass.east ? "E" : "W");
  message_linef(ui, false, "Stop : %s\n", hms(los).c_str());
  message_linef(ui, false, "Pass length: %d:%02d (m:s)\n", length / 60, length % 60);
  // This reports "Yes" only when the highest elevation is strictly above the pass-flip threshold.
  message_linef(ui, false, "Highpass detected: %s\n", pass.max_elev > settings.passflip_if_maxelev ? "Yes" : "No");
  if (!settings.freq_high) {
    // A frequency of zero writes no frequency line.
    if (sat.freq_low != 0) message_linef(ui, false, "Freq.: %.3f MHz\n", static_cast<double>(sat.freq_low));
  } else {
    if (sat.freq_high != 0) message_linef(ui, false, "Freq.: %.1f MHz\n", static_cast<double>(sat.freq_high));
  }
  // The track is rebuilt only for a given pass, with no file, so it fills `track` alone.
  if (given) write_track(nullptr, sat, pass.aos_tm, pass.los_tm, settings, inputs, track, ui);
}

}  // namespace tarvex
