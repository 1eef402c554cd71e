// The debug window. The protocol exchanges are the core's (rotor/protocol.h,
// rotor/reply_poll.h, rotor/remote_calc.h); this file gives them a sink that writes
// into the window's fields and runs their polls and the monitor from toolkit timers.
// The window's state, timers included, goes with the window.
#include "rotor/gui/debug_window.h"

#include <cmath>
#include <cstring>
#include <optional>
#include <string>

#include "orbit/angles.h"
#include "platform/strformat.h"
#include "qwid/qwid.h"
#include "rotor/protocol.h"
#include "rotor/remote_calc.h"
#include "rotor/rotor_position.h"

namespace tarvex::gui {

namespace {

constexpr const char* kTitle = "Debug";
constexpr const char* kSpecsTitle = "Rotor specs";
// Key under which the window carries its DebugState. drop_state deletes the state when the
// window's data goes.
constexpr const char* kStateKey = "debug_state";
// Period of the "Monitor" timer: one tick per second.
constexpr int kMonitorMs = 1000;

// Shows what the exchanges tell in the window; everything else goes to the program's
// sink. "Last sent:" carries the cycle's counter, as the tracking output's does.
class DebugSink : public UiSink {
 public:
  // shared_count refers to the tracking cycle's counter, so this window's sends and the cycle's
  // are numbered in one sequence.
  DebugSink(GtkWidget* wnd, UiSink& outer, std::int32_t& shared_count)
      : wnd_(wnd), outer_(outer), shared_count_(shared_count) {}

  // Calls with no field in this window pass unchanged to the program's sink.
  void message_box(std::string_view t, std::string_view x) override { outer_.message_box(t, x); }
  void text_window(std::string_view t, std::string_view x) override { outer_.text_window(t, x); }
  void message_line(std::string_view l, bool c) override { outer_.message_line(l, c); }
  void console(std::string_view t) override { outer_.console(t); }
  void diag(std::string_view t) override { outer_.diag(t); }
  void pump_events() override { outer_.pump_events(); }
  void last_sent(std::string_view text) override {
    // Post-increment: the number shown is the count before this send, and each send advances the
    // cycle's counter too.
    const std::string shown = last_sent_text(text, shared_count_++);
    Set_Entry1(wnd_, kLastSentEntry, shown.c_str());
  }
  void controller_response(std::string_view text) override {
    // When the window lacks the entry, the text goes to the outer sink instead of being lost.
    if (!show(kResponseEntry, text)) outer_.controller_response(text);
  }
  void sat_uploaded(std::string_view name) override { outer_.sat_uploaded(name); }
  void calibration_state(RotorAxis axis, std::string_view text) override {
    if (!show(calibration_entry(axis), text)) outer_.calibration_state(axis, text);
  }
  void pulse_count(RotorAxis axis, std::string_view text) override {
    if (!show(pulse_count_entry(axis), text)) outer_.pulse_count(axis, text);
  }
  void controller_value(ControllerValue which, std::string_view text) override {
    if (!show(controller_value_entry(which), text)) outer_.controller_value(which, text);
  }
  // The controller's description goes to the separate "Rotor specs" window, which is found from
  // this window.
  void specs_open() override { rotor_specs_open(wnd_); }
  void specs_clear() override { rotor_specs_clear(wnd_); }
  void specs_append(std::string_view text) override { rotor_specs_append(wnd_, text); }
  void connection_label(std::string_view text, LabelColor bg) override { outer_.connection_label(text, bg); }
  void connection_enable(bool on) override { outer_.connection_enable(on); }

 private:
  GtkWidget* wnd_;
  UiSink& outer_;
  std::int32_t& shared_count_;  // the cycle's: one count of what reached the link

  // Sets the entry `id` of this window; false when it has none.
  bool show(const char* id, std::string_view text) {
    // Find_Widget returns null when no widget in this window has the id.
    if (!Find_Widget(wnd_, id)) return false;
    Set_Entry1(wnd_, id, std::string(text).c_str());
    return true;
  }
};

struct DebugState {
  // The outer sink is the port's; the counter is the tracking output's last_sent_count.
  DebugState(GtkWidget* wnd, Run& r, MainWindowPort& p)
      : run(r), port(p), sink(wnd, p.sink(), r.cycle.output.last_sent_count) {}
  Run& run;
  MainWindowPort& port;
  DebugSink sink;
  // The two polls share run.polls with every other reader of the link. Its owner field tells which
  // poll currently holds the link.
  ReplyPoll status{kPollStatus, 0};
  ReplyPoll config{kPollConfig, 0};
  // Timer source ids. 0 means not running, and each tick function sets its id to 0 before
  // returning FALSE.
  guint status_timer = 0, config_timer = 0, monitor_timer = 0;
  MonitorTimer monitor;
  KeplerSet scratch;  // the "remote" page's element set
};

// Runs when the window is destroyed. The timers are removed first so that no tick sees freed
// state.
void drop_state(gpointer p) {
  auto* st = static_cast<DebugState*>(p);
  for (guint* t : {&st->status_timer, &st->config_timer, &st->monitor_timer})
    if (*t) g_source_remove(*t);
  PollShared& polls = st->run.polls;
  // The ids are still nonzero here. A poll still reading at close gives up the shared polls only
  // if it is the one owning them. The monitor timer holds no poll.
  if ((st->status_timer && polls.owner == kPollStatus) || (st->config_timer && polls.owner == kPollConfig))
    polls = PollShared{};
  // Forcing and the east/west choice apply only while the window is open.
  AppState& app = st->run.app();
  app.ew_mode = 0;
  app.force_output = 0;
  app.rotor_forced = 0;
  st->port.set_debug_open(false);
  st->port.show_fixed_row(false);
  delete st;
}

// Works from any widget of the window. Returns null once the window or its state is gone, which is
// how the timer callbacks learn to stop.
DebugState* state_of(GtkWidget* any) {
  GtkWidget* wnd = Find_Parent_Window(any);
  return wnd ? static_cast<DebugState*>(g_object_get_data(G_OBJECT(wnd), kStateKey)) : nullptr;
}

bool is(const char* id, const char* want) { return std::strcmp(id, want) == 0; }

void handler(GtkWidget* control, const char* id);
void on_control(GtkWidget* w, gpointer id) { handler(w, static_cast<const char*>(id)); }
void on_adjust(GtkAdjustment* adj, gpointer id) {
  // The adjustment carries its spin widget under QWID_ADJ, so the handler can reach the window
  // through it.
  handler(static_cast<GtkWidget*>(gtk_object_get_data(GTK_OBJECT(adj), QWID_ADJ)), static_cast<const char*>(id));
}

// The status exchange runs its ticks from the main loop, below the priority of input
// and redrawing, so that the window answers between ticks; a tick waits at most one
// read wait. Its progress shows under the entries, and "Stop status" ends it.
constexpr const char* kStatusProgress = "!status progress";

// The two buttons swap sensitivity, so only one status read can be started. The bar shows progress
// only while running.
void show_status_running(GtkWidget* wnd, bool running, double fraction) {
  Sense_Button(wnd, "Get rotor status", !running);
  Sense_Button(wnd, "Stop status", running);
  if (GtkWidget* bar = Find_Widget(wnd, kStatusProgress))
    gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(bar), running ? fraction : 0.0);
}

void end_status(GtkWidget* wnd, DebugState& st) {
  if (st.status_timer) {
    g_source_remove(st.status_timer);
    st.status_timer = 0;
    // The shared polls are reset only when this poll owns them, so another reader's exchange is
    // left alone.
    if (st.run.polls.owner == kPollStatus) st.run.polls = PollShared{};
  }
  show_status_running(wnd, false, 0.0);
}

// Each call looks the state up again from the window, so a tick after the window has closed
// returns FALSE and ends the timer.
gboolean status_tick(gpointer wnd) {
  DebugState* st = state_of(static_cast<GtkWidget*>(wnd));
  if (!st) return FALSE;
  // reply_poll returns true while more is to be read. Each line goes to status_reply_line, which
  // writes through the debug sink into the AX/EY and count entries.
  const bool more = reply_poll(st->run.link, st->run.polls, st->status,
                               [&](std::string_view line) { return status_reply_line(line, st->sink); });
  if (!more) {
    // Returning FALSE removes the source, so the id is cleared here. That lets "Get rotor status"
    // start a new read.
    st->status_timer = 0;
    show_status_running(static_cast<GtkWidget*>(wnd), false, 0.0);
    return FALSE;
  }
  // Progress is the tick count over kPollMaxTicks. A count that is a quarter of kPollMaxTicks
  // fills a quarter of the bar.
  show_status_running(static_cast<GtkWidget*>(wnd), true,
                      static_cast<double>(st->run.polls.ticks) / kPollMaxTicks);
  return TRUE;
}

// Same as status_tick, without a progress bar. The return value both keeps or removes the source
// and says whether the id is still valid.
gboolean config_tick(gpointer wnd) {
  DebugState* st = state_of(static_cast<GtkWidget*>(wnd));
  if (!st) return FALSE;
  const bool more = reply_poll(st->run.link, st->run.polls, st->config,
                               [&](std::string_view line) { return config_reply_line(line, st->sink); });
  if (!more) st->config_timer = 0;
  return more;
}

// Used both by the repeating timer and by "get pos". MonitorTimer's tick writes the shown fields
// through the debug sink.
void monitor_once_shown(DebugState& st) {
  std::optional<CtrlData> d = st.monitor.tick(st.run.link, st.sink);
  // The controller's "height" goes where the first record of the list keeps its own.
  if (d && d->height && !st.run.app().sats.empty()) st.run.app().sats.front().orbit.height = *d->height;
}

gboolean monitor_tick(gpointer wnd) {
  DebugState* st = state_of(static_cast<GtkWidget*>(wnd));
  if (!st) return FALSE;
  monitor_once_shown(*st);
  // Keeps repeating until "Monitor" is unchecked or the window's state is gone.
  return TRUE;
}

// The spins hold degrees; the application state holds radians as float.
float rad(double deg) { return static_cast<float>(deg_to_rad(deg)); }

// Both radios are read, so "None" leaves both flags at 0. The "FIXED" row shows only while "Sat
// pos." forces the output.
void set_forcing(GtkWidget* wnd, DebugState& st) {
  AppState& app = st.run.app();
  const bool sat = Get_Button(wnd, "Sat pos.");
  const bool rotor = Get_Button(wnd, "Rotor");
  app.force_output = sat ? 1 : 0;
  app.rotor_forced = rotor ? 1 : 0;
  st.port.show_fixed_row(sat);
}

// Every control passes its id as user data, and actions are picked by comparing it. Nothing
// happens once the window or its state is gone.
void handler(GtkWidget* control, const char* id) {
  GtkWidget* wnd = Find_Parent_Window(control);
  DebugState* st = state_of(control);
  if (!wnd || !st || !id) return;
  AppState& app = st->run.app();
  Settings& settings = st->run.settings();
  LineLink& link = st->run.link;
  UiSink& sink = st->sink;

  if (is(id, "auto eastwest") || is(id, "force east") || is(id, "force west")) {
    // A radio's signal fires for the one switched off as well as the one switched on; only the
    // latter acts.
    if (!Get_Button(wnd, id)) return;
    // 'e' or 'w' forces a side; 0 is automatic.
    app.ew_mode = is(id, "force east") ? 'e' : is(id, "force west") ? 'w' : 0;
  } else if (is(id, "None") || is(id, "Sat pos.") || is(id, "Rotor")) {
    if (Get_Button(wnd, id)) set_forcing(wnd, *st);  // the radio switched on, not the one switched off
  } else if (is(id, "^Forced lon ")) {
    app.fixed_point.lon = rad(Get_Adjustc(control));
  } else if (is(id, "^Forced lat ")) {
    app.fixed_point.lat = rad(Get_Adjustc(control));
  } else if (is(id, "^Forced X/AZIM ")) {
    // One spin feeds both the azimuth and the X value, since which pair applies depends on the
    // rotor.
    app.forced_azim = app.forced_x = rad(Get_Adjustc(control));
  } else if (is(id, "^Forced Y/ELEV ")) {
    app.forced_elev = app.forced_y = rad(Get_Adjustc(control));
  } else if (is(id, "Increment")) {
    const double step = Get_Adjustc(control);
    // Sets how far one click moves both forced-position spins.
    for (const char* spin : {"^Forced X/AZIM ", "^Forced Y/ELEV "})
      if (GtkAdjustment* adj = qwid_get_adjustment(Find_Widget(wnd, spin))) adj->step_increment = step;
  } else if (is(id, "Send X/Azim") || is(id, "Send Y/Elev")) {
    const bool x = is(id, "Send X/Azim");
    // Speed is the spin value rounded to an integer. 'a' addresses the X/azimuth axis and 'b' the
    // Y/elevation axis.
    const int speed = static_cast<int>(std::lround(Get_Adjust(wnd, x ? "!Speed X/Azim" : "!Speed Y/Elev")));
    send_speed(link, sink, x ? 'a' : 'b', speed);
  } else if (is(id, "Stop X/Azim") || is(id, "Stop Y/Elev")) {
    // A speed of 0 stops that axis.
    send_speed(link, sink, is(id, "Stop X/Azim") ? 'a' : 'b', 0);
  } else if (is(id, "Send")) {
    const char* text = Get_Entry(wnd, "Command");
    // An empty or unreadable entry sends an empty command.
    send_command(link, sink, text ? text : "");
  } else if (is(id, "Get rotor status")) {
    // Only one status read at a time. When the request cannot be started, no timer is added.
    if (st->status_timer || !start_status_request(link, sink)) return;
    // Idle priority keeps the window responsive between ticks. The window, not the state, is
    // passed, so each tick finds the state afresh.
    st->status_timer = g_timeout_add_full(G_PRIORITY_DEFAULT_IDLE, static_cast<guint>(poll_interval_ms(kPollStatus)),
                                          status_tick, wnd, nullptr);
    show_status_running(wnd, true, 0.0);
  } else if (is(id, "Stop status")) {
    end_status(wnd, *st);
  } else if (is(id, "Get rotor config")) {
    // Same guard as the status read; the config read has no progress display.
    if (st->config_timer || !start_config_request(link, sink)) return;
    st->config_timer = g_timeout_add_full(G_PRIORITY_DEFAULT_IDLE, static_cast<guint>(poll_interval_ms(kPollConfig)),
                                          config_tick, wnd, nullptr);
  } else if (is(id, "Calibrate")) {
    calibrate(link, sink);
  } else if (is(id, "calibrate")) {
    // On the remote page, tracking is unchecked before calibrating.
    Set_Button(wnd, "Track", FALSE);
    calibrate(link, sink);
  } else if (is(id, "Track")) {
    set_tracking(link, sink, Get_Button(wnd, "Track") != 0);
  } else if (is(id, "current keplers")) {
    // Each remote-page action returns early when remote_page_ready is false.
    if (!remote_page_ready(link, sink)) return;
    if (const Satellite* sat = followed_sat(app)) {
      // Loads the followed satellite's elements into the scratch set and shows its name. With no
      // followed satellite, nothing changes.
      st->scratch = sat->kepler;
      Set_Entry1(wnd, "Satellite", sat->name.c_str());
    }
  } else if (is(id, "upload Keplers")) {
    if (!remote_page_ready(link, sink)) return;
    if (const Satellite* sat = followed_sat(app)) {
      const int lines = upload_kepler(link, sat->kepler, sat->name);
      // Reports how many lines upload_kepler sent.
      Set_Entry1(wnd, "!response", strprintf("%d lines sent", lines).c_str());
    }
  } else if (is(id, "download Keplers")) {
    if (!remote_page_ready(link, sink)) return;
    std::string name;
    // Reads the controller's element set back into the scratch set, with its name.
    const int items = read_back_kepler(link, sink, st->scratch, &name);
    Set_Entry1(wnd, "Satellite", name.c_str());
    Set_Entry1(wnd, "!response", strprintf("%d items", items).c_str());
  } else if (is(id, "upload refpos")) {
    if (!remote_page_ready(link, sink)) return;
    upload_refpos(link, settings);
  } else if (is(id, "download refpos")) {
    if (!remote_page_ready(link, sink)) return;
    std::pair<float, float> ll{};
    // The position is shown only when download_refpos returns 0, to one decimal each.
    if (download_refpos(link, sink, settings, &ll) == 0)
      Set_Entry1(wnd, "!response", strprintf("%.1f , %.1f", ll.first, ll.second).c_str());
  } else if (is(id, "WiFi info")) {
    wifi_info(link, sink);
  } else if (is(id, "Monitor")) {
    const bool on = Get_Button(wnd, "Monitor");
    // The guards keep a second timer from starting and clear the id when the monitor stops.
    if (on && !st->monitor_timer) st->monitor_timer = g_timeout_add(kMonitorMs, monitor_tick, wnd);
    if (!on && st->monitor_timer) {
      g_source_remove(st->monitor_timer);
      st->monitor_timer = 0;
    }
  } else if (is(id, "get pos")) {
    // One monitor reading now, whether or not the monitor timer runs.
    monitor_once_shown(*st);
  }
}

// A labelled entry for one monitored value; the id is the one controller_value_entry returns.
GtkWidget* field(const char* id, const char* label) {
  return Pack(nullptr, 'h', Create_Label("%s", label), 1, Create_Entry(id, nullptr, "%10s", ""), 1, NULL);
}

GtkWidget* page_rotorctrl() {
  GtkWidget* monitor = SPack(nullptr, "v", Create_Label("Monitor RS232 commands"), "1",
                             Create_Entry("Last sent:", nullptr, "%-30s", "(No commands sent yet)"), "1", NULL);
  GtkWidget* ew = SPack("East/west", "h", Create_Radio("auto eastwest", TRUE, on_control), "1",
                        Create_Radio("force east", FALSE, on_control), "1",
                        Create_Radio("force west", FALSE, on_control), "1", NULL);
  Set_Widgetcolor(ew, 'b', 0, 0, 255);
  GtkWidget* run = SPack("Enable 'Run'", "v",
      SPack(nullptr, "h", Create_Radio("None", TRUE, on_control), "1", Create_Radio("Sat pos.", FALSE, on_control), "1",
            Create_Radio("Rotor", FALSE, on_control), "1", NULL), "1",
      SPack(nullptr, "h", Create_Spin("^Forced lon ", on_adjust, "%4d%d%d", 0, -180, 180), "1",
            Create_Spin("^Forced lat ", on_adjust, "%4d%d%d", 0, -90, 90), "1", NULL), "1",
      SPack(nullptr, "h", Create_Spin("^Forced X/AZIM ", on_adjust, "%5.1f%f%f%f", 1.0, 0.0, -20.0, 380.0), "1",
            Create_Spin("^Forced Y/ELEV ", on_adjust, "%5.1f%f%f%f", 1.0, 0.0, -20.0, 200.0), "1",
            Create_Spin("Increment", on_adjust, "%4.1f%f%f%f", 0.1, 1.0, 0.1, 30.0), "1", NULL), "1", NULL);
  GtkWidget* stop = SPack("Disable 'Run'", "v",
      SPack(nullptr, "h", Create_Label("Speed X/Azim"), "1", Create_Spin("!Speed X/Azim", nullptr, "%4d%d%d", 0, -100, 100),
            "1", Create_Button("Send X/Azim", on_control), "1", Create_Button("Stop X/Azim", on_control), "1", NULL), "1",
      SPack(nullptr, "h", Create_Label("Speed Y/Elev"), "1", Create_Spin("!Speed Y/Elev", nullptr, "%4d%d%d", 0, -100, 100),
            "1", Create_Button("Send Y/Elev", on_control), "1", Create_Button("Stop Y/Elev", on_control), "1", NULL), "1",
      SPack(nullptr, "h", Create_Entry("Command", [](GtkWidget*, gpointer) {}, "%-30s", ""), "1",
            Create_Button("Send", on_control), "1", NULL), "1", NULL);
  GtkWidget* forcing = SPack("Forcing", "v", run, "1", stop, "1", NULL);
  GtkWidget* status_progress = gtk_progress_bar_new();
  // The id lets show_status_running find the bar by name.
  Add_WidgetID(status_progress, kStatusProgress);
  // The AX/EY and axcnt/eycnt ids match calibration_entry and pulse_count_entry, so the sink can
  // fill them.
  GtkWidget* status = SPack("Status calibration", "v",
      SPack(nullptr, "h", Create_Button("Get rotor status", on_control), "1", Create_Entry("AX", nullptr, "%15s", ""), "1",
            Create_Entry("axcnt", nullptr, "%8s", ""), "1", NULL), "1",
      SPack(nullptr, "h", Create_Button("Calibrate", on_control), "1", Create_Entry("EY", nullptr, "%15s", ""), "1",
            Create_Entry("eycnt", nullptr, "%8s", ""), "1", NULL), "1",
      SPack(nullptr, "h", status_progress, "ef1", Create_Button("Stop status", on_control), "1", NULL), "1", NULL);
  return SPack(nullptr, "v", monitor, "1", ew, "1", forcing, "1", status, "1",
               Create_Button("Get rotor config", on_control), "1", NULL);
}

// "!response" is kResponseEntry. The monitoring fields use the ids from controller_value_entry.
GtkWidget* page_remote() {
  GtkWidget* keps = SPack("Handle Keplers", "v",
      SPack(nullptr, "h", Create_Button("current keplers", on_control), "1",
            Create_Entry("Satellite", nullptr, "%-20s", ""), "1", NULL), "1",
      SPack(nullptr, "h", Create_Button("upload Keplers", on_control), "1",
            Create_Button("download Keplers", on_control), "1", NULL), "1",
      SPack(nullptr, "h", Create_Button("upload refpos", on_control), "1",
            Create_Button("download refpos", on_control), "1", Create_Button("WiFi info", on_control), "1", NULL), "1",
      Create_Entry("!response", nullptr, "%-20s", ""), "1", NULL);
  GtkWidget* track = SPack("Tracking", "h", Create_Check("Track", on_control, FALSE), "1",
                           Create_Button("calibrate", on_control), "1", NULL);
  GtkWidget* mon = SPack("Monitoring", "v",
      SPack(nullptr, "h", Create_Check("Monitor", on_control, FALSE), "1", Create_Button("get pos", on_control), "1",
            NULL), "1",
      field("!Date", "Date"), "1", field("!Time", "Time"), "1", field("!subsat", "subsat"), "1",
      field("!curpos", "curpos"), "1", field("!reqpos", "reqpos"), "1", field("!speed", "speed"), "1",
      field("!X/Y", "X/Y"), "1", field("!AZI/ELE", "AZI/ELE"), "1", field("!to rot", "to rot"), "1",
      field("!east pass", "east pass"), "1", NULL);
  return SPack(nullptr, "v", keps, "1", track, "1", mon, "1", NULL);
}

}  // namespace

GtkWidget* debug_window(Run& run, MainWindowPort& port, GtkWidget* parent) {
  // One Debug window per parent: an open one is raised and returned. With no parent, a new one is
  // always made.
  if (GtkWidget* open = parent ? Find_Window(parent, kTitle) : nullptr) {
    gtk_window_present(GTK_WINDOW(open));
    return open;
  }
  GtkWidget* wnd = Create_Window(parent, 0, 0, kTitle, nullptr);
  // The window owns the state, and drop_state deletes it when the window goes.
  g_object_set_data_full(G_OBJECT(wnd), kStateKey, new DebugState(wnd, run, port), drop_state);
  GtkWidget* nb = Create_Notebook(nullptr, GTK_POS_TOP, "rotorctrl", page_rotorctrl(), "remote", page_remote(), NULL);
  gtk_container_add(GTK_CONTAINER(wnd), nb);
  gtk_widget_show_all(wnd);
  // After show_all, sets the initial state: "Stop status" insensitive and an empty bar.
  show_status_running(wnd, false, 0.0);
  port.set_debug_open(true);
  return wnd;
}

const char* calibration_entry(RotorAxis axis) { return axis == RotorAxis::X ? "AX" : "EY"; }

const char* pulse_count_entry(RotorAxis axis) { return axis == RotorAxis::X ? "axcnt" : "eycnt"; }

const char* controller_value_entry(ControllerValue which) {
  switch (which) {
    case ControllerValue::Date: return "!Date";
    case ControllerValue::Time: return "!Time";
    case ControllerValue::SubSat: return "!subsat";
    case ControllerValue::CurPos: return "!curpos";
    case ControllerValue::ReqPos: return "!reqpos";
    case ControllerValue::Speed: return "!speed";
    case ControllerValue::XY: return "!X/Y";
    case ControllerValue::AziEle: return "!AZI/ELE";
    case ControllerValue::ToRot: return "!to rot";
    case ControllerValue::EastPass: return "!east pass";
  }
  // Reached only for a value outside the enumeration.
  return "";
}

// Only one "Rotor specs" window at a time; its text area has the id "text".
void rotor_specs_open(GtkWidget* any) {
  if (Find_Window(any, kSpecsTitle)) return;
  GtkWidget* wnd = Create_Window(Find_Parent_Window(any), 300, 400, kSpecsTitle, nullptr);
  gtk_container_add(GTK_CONTAINER(wnd), Create_Text("text", FALSE, "Monospace 9"));
  gtk_widget_show_all(wnd);
}

namespace {
// The text area's unit (its scrolled window), which the text operations take.
GtkWidget* specs_text(GtkWidget* any) {
  GtkWidget* wnd = Find_Window(any, kSpecsTitle);
  GtkWidget* view = wnd ? Find_Widget(wnd, "text") : nullptr;
  // Returns null when the specs window or its text area is missing.
  return view ? gtk_widget_get_parent(view) : nullptr;
}
}  // namespace

void rotor_specs_clear(GtkWidget* any) {
  // Does nothing while the specs window is not open.
  if (GtkWidget* area = specs_text(any)) Clear_Text(area);
}

void rotor_specs_append(GtkWidget* any, std::string_view text) {
  GtkWidget* area = specs_text(any);
  if (!area) return;
  const std::string t(text);
  // The text goes in through "%s", so a '%' in the controller's text is not taken as a format
  // code.
  Add_Text(area, 0, "%s", t.c_str());
}

bool debug_window_polling(GtkWidget* wnd) {
  DebugState* st = state_of(wnd);
  // True while either the status or the config timer is active.
  return st && (st->status_timer || st->config_timer);
}

}  // namespace tarvex::gui
