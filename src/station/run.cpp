#include "station/run.h"

#include "orbit/timeconv.h"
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
  const std::uint64_t waits_before = link.timed_out_waits();
  update_all(app(), settings(), cycle, now, sink());
  // Only between exchanges: a reply poll owns the link while it runs, and a line not yet
  // handed on belongs to whoever asked for it.
  read_back_rotor(cycle, polls.owner == 0 && !link.link_has_line(), waits_before, sink());
  RunUpdate r;
  r.followed_changed = app().followed != before;
  r.write_failed = cycle.write_failed;
  return r;
}

void Run::follow(SatId id) { follow_satellite(app(), settings(), id, sink()); }

void Run::find_followed_pass() {
  if (Satellite* f = followed_sat(app())) search_pass(app(), settings(), *f, 0, sink());
}

void Run::show_picked_pass(SatId id, const PassInfo& pass) {
  Satellite* sat = sat_by_id(app().sats, id);
  if (!sat) return;
  next_pass_text(sink(), *sat, &pass, 0, app().now, settings(), track_inputs(app()), &app().track);
  // The user's pick stands from the time it was made until its LOS.
  TimeRec t = app().now;
  sat->pass_searched_from = tm_to_unix(t);
}

bool Run::remote_calc(bool run_on) { return remote_calc_run(run_on, app(), settings(), cycle, sink()); }

void Run::park() {
  if (const Satellite* f = followed_sat(app())) park_rotor(app(), settings(), cycle, *f);
}

}  // namespace tarvex
