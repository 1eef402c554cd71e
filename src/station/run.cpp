#include "station/run.h"

#include <algorithm>
#include <string>

#include "orbit/angles.h"
#include "orbit/timeconv.h"
#include "platform/fs.h"
#include "platform/timing.h"
#include "predict/predict_run.h"
#include "rotor/protocol.h"

namespace tarvex {

namespace {

constexpr LabelColor kBlack{0, 0, 0};
constexpr LabelColor kGreen{0, 255, 0};
constexpr LabelColor kRed{255, 0, 0};

}  // namespace

Run::Run() : sink_(&null_sink()) {
  cycle.link = &link;
  radio.report = [this](const std::string& text) { sink_->diag(text + "\n"); };
  keeper_.describe = [this] { return link_description(link.params); };
  keeper_.say = [this](const std::string& line) { sink_->link_event(line); };
}

void Run::show_link() {
  if (keeper_.changes() == keeper_shown_) return;
  keeper_shown_ = keeper_.changes();
  const LinkKeeper::State st = keeper_.state();
  const LabelColor c = st == LinkKeeper::State::Down ? kRed : st == LinkKeeper::State::Closed ? kBlack : kGreen;
  sink().connection_label(connection_label(settings()).text, c);
}

bool Run::set_output(bool on) {
  if (!on) {
    link_session(false, link, settings(), app().controller_version, sink());
    keeper_.close();
    link_kept_ = false;
    app().output_on = false;
    show_link();
    return true;
  }
  // The link type in use is the one chosen last (at start-up or in the preferences
  // dialog), whatever the settings say now.
  if (!link_session(true, link, settings(), app().controller_version, sink())) {
    link.link_close();
    keeper_.close();
    link_kept_ = false;
    app().output_on = false;
    return false;
  }
  keeper_.opened();
  link_kept_ = true;
  if (!settings().calc_remote) app().output_on = true;
  show_link();
  return true;
}

void Run::keep_link(bool on) {
  link_kept_ = on;
  if (!on) keeper_.close();
}

bool Run::keep_links(std::int64_t mono_ms, bool read_back) {
  bool reopened = false;
  if (link_kept_) {
    keeper_.ensure(mono_ms, &reopened);
    show_link();
  }
  if (!read_back) return reopened;
  const std::uint64_t waits = link.timed_out_waits();
  read_back_rotor(cycle, polls.owner == 0 && !link.link_has_line(), waits, sink());
  return reopened;
}

RunUpdate Run::tick(const TimeRec& now, std::int64_t mono_ms) {
  app().now = now;
  bool reopened = false;
  const bool link_up = link_kept_ && keeper_.ensure(mono_ms, &reopened);
  show_link();
  if (app().auto_sel) {
    // The followed satellite's elevation at the last update, unrounded: rounded to the
    // window's one decimal, 0.04 would read as below a horizon of 0.01 while the
    // satellite is still up, and its own current pass would be chosen again.
    const Satellite* f = followed_sat(app());
    auto_select(f && !f->look.failed ? static_cast<float>(rad_to_deg(f->look.elev)) : -90.0f);
  }
  if (settings().calc_remote && link_up && (reopened || uploaded_ != app().followed)) {
    if (remote_calc(true)) {
      uploaded_ = app().followed;
    } else {
      keeper_.lost("the remote calculation could not start");
      uploaded_ = kNoSat;
      show_link();
    }
  }
  return update(now);
}

void Run::finish(std::int64_t mono_ms) {
  if (link_kept_ && keeper_.ensure(mono_ms, nullptr, true)) {
    if (settings().calc_remote) send_cmd(link, "run_calc=0\n");
    park();
  }
  keeper_.close();
  link_kept_ = false;
  link.link_close();
}

void Run::start_radio(bool keep_params) {
  if (!keep_params) radio.params = radio_params_from_settings(settings());
  radio_forced_ = keep_params;
  std::vector<std::string> problems;
  load_frequencies(frequency_file_path(app().pref_path), app().sats, radio.freqs, problems);
  for (const std::string& p : problems) sink().diag(p + "\n");
  radio.restart();
  radio_on_ = true;
  freqs_read_ = true;
}

void Run::stop_radio() {
  radio.close();
  radio_on_ = false;
  radio_forced_ = false;
}

void Run::follow_radio_setting() {
  if (radio_forced_) return;
  if (settings().radio != radio_on_) {
    settings().radio ? start_radio() : stop_radio();
    return;
  }
  if (!radio_on_) return;
  const Settings& s = settings();
  const RadioParams& now = radio.params;
  // Compared first, so that an unchanged setting costs no copy at every update.
  if (s.radio_ip == now.host && s.radio_port == std::to_string(now.port) &&
      std::max(100, s.radio_cycle) == now.cycle_ms && std::max(0, s.radio_step) == now.step_hz &&
      s.radio_follow == now.follow_dial)
    return;
  const RadioParams p = radio_params_from_settings(s);
  // A new address takes effect at once; the rest at the next tuning.
  if (p.host != now.host || p.port != now.port) radio.close();
  radio.params = p;
}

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
  if (link_kept_ && r.write_failed) {
    keeper_.lost("a write failed");
    show_link();
  }
  if (!freqs_read_) {
    // The status block's "Dopp [Hz]" uses the file's downlinks with the radio off too;
    // only the radio makes the file when it is missing.
    freqs_read_ = true;
    const std::string path = frequency_file_path(app().pref_path);
    if (!radio_on_ && is_regular_file(path)) {
      std::vector<std::string> problems;
      load_frequencies(path, app().sats, radio.freqs, problems);
      for (const std::string& p : problems) sink().diag(p + "\n");
    }
  }
  follow_radio_setting();
  const Satellite* followed = followed_sat(app());
  if (radio_on_) radio.tick(cycle.observation, followed, monotonic_ms());
  else radio.show(cycle.observation, followed);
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
