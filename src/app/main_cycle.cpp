// The GUI half of the tracking cycle: the "Run" timer, the tick that reads the clock
// into the time fields, and the time fields' handler that runs the station's update.
// At most one tick is pending at any time: ticks that fall due meanwhile are dropped.
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

#include "app/main_window_impl.h"
#include "orbit/timeconv.h"
#include "platform/numbers.h"
#include "qwid/qwid.h"

namespace tarvex::gui {
namespace {

TimeRec shifted(TimeRec t, float offset_hours, int sign) {
  const int hours = static_cast<int>(offset_hours);
  const int minutes = static_cast<int>((offset_hours - static_cast<float>(hours)) * 60);
  t.hour += sign * hours;
  t.min += sign * minutes;
  tm_to_unix(t);
  return t;
}

// The six time fields set to `local`.
void set_time_fields(GtkWidget* w, const TimeRec& local) {
  Set_Adjust(w, "^sec", "%d", local.sec);
  Set_Adjust(w, "^min", "%d", local.min);
  Set_Adjust(w, "^hour", "%d", local.hour);
  Set_Adjust(w, "^day", "%d", local.mday);
  Set_Adjust(w, "^month", "%d", local.mon + 1);
  Set_Adjust(w, "^year", "%d", local.year + 1900);
}

// The six fields as the clock (local display time) stands, with the guard on for all
// changes but one: the handler then runs the update exactly once.
void write_fields(MainWindow& mw, const TimeRec& local) {
  GtkWidget* w = mw.window;
  mw.time_being_set = true;
  set_time_fields(w, local);
  Set_Adjust(w, "^sec", "%d", local.sec == 0 ? local.sec + 1 : local.sec - 1);
  mw.time_being_set = false;
  Set_Adjust(w, "^sec", "%d", local.sec);
}

gboolean tick(gpointer data) {
  MainWindow& mw = *static_cast<MainWindow*>(data);
  mw.tick_idle = 0;
  if (!mw.window) return FALSE;
  ++mw.stats.ticks;
  mw.app.now = mw.run.clock_now();
  const TimeRec& n = mw.app.now;
  mw.app.prev_time = {n.sec, n.min, n.hour, n.mday, n.mon, n.year, n.wday, n.yday, n.isdst};
  const TimeRec local = to_local(mw.app.now, utc_offset_at(mw.s, unix_seconds(mw.app.now)));
  // The system's zone names its daylight saving as it comes and goes.
  if (mw.s.localtime_auto && mw.time_frame && GTK_IS_FRAME(mw.time_frame)) {
    const std::string zone = zone_label_at(mw.s, unix_seconds(mw.app.now));
    const gchar* shown = gtk_frame_get_label(GTK_FRAME(mw.time_frame));
    if (!shown || zone != shown) gtk_frame_set_label(GTK_FRAME(mw.time_frame), zone.c_str());
  }

  // On time when the interval since the last tick is the repetition time.
  const int now_ms = mw.app.now.sec * 1000 + mw.app.now.msec;
  int interval = now_ms - mw.last_tick_ms;
  if (interval < 0) interval += 60000;
  const int period = trunc_to<int>(mw.run.rep_time() * 1000);
  Set_Led(mw.window, "!TimingAlarm", interval == period ? 0x0F0 : 0xF00);
  mw.last_tick_ms = now_ms;

  write_fields(mw, local);
  return FALSE;
}

gboolean timer_fired(gpointer data) {
  MainWindow& mw = *static_cast<MainWindow*>(data);
  if (!mw.tick_idle) mw.tick_idle = g_idle_add(tick, &mw);
  return TRUE;
}

}  // namespace

TimeRec to_local(const TimeRec& utc, float offset_hours) { return shifted(utc, offset_hours, 1); }
TimeRec from_local(const TimeRec& local, float offset_hours) { return shifted(local, offset_hours, -1); }

void start_stop_run(MainWindow& mw, bool on) {
  bool run = on;
  if (mw.s.calc_remote) {
    run = mw.run.remote_calc(on);
    if (on && !run) set_toggle_quietly(mw, "Run", false);
  }
  if (run && !mw.timer) {
    int ms = trunc_to<int>(mw.run.rep_time() * 1000);
    if (ms <= 0) ms = 1;
    mw.timer = g_timeout_add(static_cast<guint>(ms), timer_fired, &mw);
  } else if (!run && mw.timer) {
    g_source_remove(mw.timer);
    mw.timer = 0;
  }
  mw.stats.timer_running = mw.timer != 0;
  for (auto& listener : mw.run_listeners)
    if (listener) listener(run);
}

void set_time_fields(MainWindow& mw, const TimeRec& utc) {
  if (!mw.window) return;
  mw.app.now = utc;
  write_fields(mw, to_local(utc, utc_offset_at(mw.s, unix_seconds(utc))));
}

void time_field_changed(GtkAdjustment* adj, char* id) {
  MainWindow* mwp = main_window_of(adj);
  if (!mwp || !id) return;
  MainWindow& mw = *mwp;
  const float offset = utc_offset_at(mw.s, unix_seconds(mw.app.now));
  TimeRec local = to_local(mw.app.now, offset);
  if (mw.handler_guard) return;
  mw.handler_guard = true;

  const int value = static_cast<int>(std::lround(gtk_adjustment_get_value(adj)));
  const std::string_view field(id);
  bool taken = true;
  if (field == "^sec") local.sec = value;
  else if (field == "^min") local.min = value;
  else if (field == "^hour") local.hour = value;
  else if (field == "^day") local.mday = value;
  else if (field == "^month") local.mon = value - 1;
  else if (field == "^year") local.year = value - 1900;
  else taken = false;
  if (taken) {
    tm_to_unix(local);
    const TimeRec utc = from_local(local, offset);
    const int msec = mw.app.now.msec;
    mw.app.now = utc;
    mw.app.now.msec = msec;
    set_time_fields(mw.window, local);
  }

  // "Auto sel" looks at the followed satellite's elevation of the last update, not at
  // its one-decimal text: a satellite shown as -0.0 may still be up.
  if (!mw.time_being_set) {
    if (mw.have_shown_elev || !mw.app.auto_sel) mw.run.auto_select(mw.shown_elev_deg);
    show_followed_row(mw);
    run_update(mw);
  }
  mw.handler_guard = false;
}

}  // namespace tarvex::gui
