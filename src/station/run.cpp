#include "station/run.h"

#include "predict/predict_run.h"

namespace tarvex {

Run::Run() : sink_(&null_sink()) { cycle.link = &link; }

void Run::attach(UiSink& sink, CycleView* view) {
  sink_ = &sink;
  cycle.view = view;
}

void Run::detach() {
  sink_ = &null_sink();
  cycle.view = nullptr;
}

ClockOffsets Run::offsets() const { return clock_offsets(settings(), rep_time()); }

TimeRec Run::clock_now() {
  const ClockOffsets off = offsets();
  return clock.now_utc_ms(0, &off);
}

bool Run::auto_select(float shown_elev_deg) { return auto_select_step(app(), settings(), cycle, shown_elev_deg); }

RunUpdate Run::update(const TimeRec& now) {
  const SatId before = app().followed;
  cycle.write_failed = false;
  update_all(app(), settings(), cycle, now, sink());
  RunUpdate r;
  r.followed_changed = app().followed != before;
  r.write_failed = cycle.write_failed;
  return r;
}

void Run::follow(SatId id) {
  follow_satellite(app(), settings(), id, sink());
  if (const Satellite* f = followed_sat(app())) update_pass_track(app(), settings(), *f);
}

void Run::find_followed_pass() {
  Satellite* f = followed_sat(app());
  if (!f) return;
  next_pass_text(sink(), *f, nullptr, 0, app().now, settings(), track_inputs(app()), nullptr);
  update_pass_track(app(), settings(), *f);
}

void Run::show_picked_pass(SatId id, const PassInfo& pass) {
  Satellite* sat = sat_by_id(app().sats, id);
  if (!sat) return;
  next_pass_text(sink(), *sat, &pass, 0, app().now, settings(), track_inputs(app()), &app().track);
}

bool Run::remote_calc(bool run_on) { return remote_calc_run(run_on, app(), settings(), cycle, sink()); }

void Run::park() {
  if (const Satellite* f = followed_sat(app())) park_rotor(app(), settings(), cycle, *f);
}

}  // namespace tarvex
