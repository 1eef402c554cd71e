/*
 * Builds the "Radio" window and keeps its read-only entries in step with the run's tuner view,
 * while its buttons and checks write straight into the tuner and the run's settings. The window's
 * state (the run, the port and the refresh timer) hangs on the window object under kStateKey and
 * is freed with it by drop_state; every callback finds that state again through the widget's
 * parent window. A timeout calls radio_window_refresh periodically, and every control also
 * refreshes at once, so the entries show changes without waiting for the timer.
 */
#include "radio/gui/radio_window.h"

#include <cstring>
#include <string>

#include "platform/strformat.h"
#include "qwid/qwid.h"

namespace tarvex::gui {
namespace {

constexpr const char* kTitle = "Radio";
constexpr const char* kStateKey = "radio_state";
constexpr guint kRefreshMs = 250;

struct RadioWindowState {
  Run& run;
  MainWindowPort& port;
  guint timer = 0;
};

// GObject calls this when the window drops its data, at destruction. The timer is removed first so
// that refresh_tick is never called again with a window that is gone.
void drop_state(gpointer p) {
  auto* st = static_cast<RadioWindowState*>(p);
  if (st->timer) g_source_remove(st->timer);
  delete st;
}

// Works from any widget inside the window. It gives null when there is no parent window or the
// window carries no radio state, and every caller then does nothing.
RadioWindowState* state_of(GtkWidget* any) {
  GtkWidget* wnd = Find_Parent_Window(any);
  return wnd ? static_cast<RadioWindowState*>(g_object_get_data(G_OBJECT(wnd), kStateKey)) : nullptr;
}

// A value of 0 or below means "none known" in RadioView, so it shows as "-". Otherwise the value
// is printed in whole hertz, e.g. 137100000.4 shows as "137100000".
std::string hz_text(double hz) { return hz > 0 ? strprintf("%.0f", hz) : "-"; }
std::string hz_text(const std::optional<double>& hz) { return hz ? strprintf("%.0f", *hz) : "-"; }

void set(GtkWidget* wnd, const char* id, const std::string& text) {
  const char* now = Get_Entry(wnd, id);
  // Only a change is written: a rewritten entry loses the user's selection in it.
  if (!now || text != now) Set_Entry1(wnd, id, text.c_str());
}

// `data` is compared against the control labels, so each branch answers the control created with
// that text. Unknown ids only refresh the window.
void on_control(GtkWidget* w, gpointer data) {
  RadioWindowState* st = state_of(w);
  const char* id = static_cast<const char*>(data);
  if (!st || !id) return;
  GtkWidget* wnd = Find_Parent_Window(w);
  RadioTuner& radio = st->run.radio;
  if (std::strcmp(id, "Offset +") == 0) {
    radio.nudge_offset(kRadioNudgeHz);
  } else if (std::strcmp(id, "Offset -") == 0) {
    radio.nudge_offset(-kRadioNudgeHz);
  } else if (std::strcmp(id, "Reset offset") == 0) {
    radio.reset_offset();
  } else if (std::strcmp(id, "Engaged") == 0) {
    // Read back from the check itself, so the tuner follows whatever the box shows after the
    // toggle.
    const bool on = Get_Button(wnd, "Engaged") != 0;
    radio.engaged = on;
    if (on && !st->run.radio_on()) {
      // Engaging a radio that is off switches "Radio" on, as the preferences would.
      st->run.settings().radio = true;
      st->run.start_radio();
    }
  } else if (std::strcmp(id, "Follow the dial") == 0) {
    // Stored in the settings as well, so the choice outlives this window.
    radio.params.follow_dial = Get_Button(wnd, "Follow the dial") != 0;
    st->run.settings().radio_follow = radio.params.follow_dial;
  } else if (std::strcmp(id, "Disconnect") == 0) {
    // Both the setting and the running link are turned off. The check is cleared so the box does
    // not show "engaged" for a radio that is off.
    st->run.settings().radio = false;
    st->run.stop_radio();
    Set_Button(wnd, "Engaged", 0);
  }
  // Refreshes at once rather than at the next tick, so a nudge shows its new offset immediately.
  radio_window_refresh(wnd);
}

// Returning TRUE keeps the timeout alive; only drop_state removes it.
gboolean refresh_tick(gpointer wnd) {
  radio_window_refresh(static_cast<GtkWidget*>(wnd));
  return TRUE;
}

// Builds a left-justified format of `width` characters, e.g. width 24 gives "%-24s", which sizes
// the entry.
GtkWidget* field(const char* id, const char* label, int width) {
  char frmt[16];
  std::snprintf(frmt, sizeof frmt, "%%-%ds", width);
  return Pack(nullptr, 'h', Create_Label("%s", label), 1, Create_Entry(id, nullptr, frmt, ""), 1, NULL);
}

}  // namespace

// Each entry goes through `set`, so fields that did not change are left alone. Doppler is shown
// only where a nominal frequency is known. The link field shows "off" while the run's radio is
// off, whatever text the link last had.
void radio_window_refresh(GtkWidget* wnd) {
  RadioWindowState* st = state_of(wnd);
  if (!st) return;
  const RadioView& v = st->run.radio.view();
  set(wnd, "!sat", v.sat.empty() ? "(none followed)" : v.sat);
  set(wnd, "!down", hz_text(v.down_hz));
  set(wnd, "!up", hz_text(v.up_hz));
  set(wnd, "!dopp down", v.down_hz > 0 ? strprintf("%+.0f", v.down_doppler) : "-");
  set(wnd, "!dopp up", v.up_hz > 0 ? strprintf("%+.0f", v.up_doppler) : "-");
  set(wnd, "!set down", hz_text(v.set_down));
  set(wnd, "!set up", hz_text(v.set_up));
  set(wnd, "!read", hz_text(v.read_down));
  set(wnd, "!offset", strprintf("%+.0f", v.offset_hz));
  set(wnd, "!mode", v.mode.empty() ? "-" : v.mode);
  set(wnd, "!link", !st->run.radio_on() ? "off" : v.link_text.empty() ? "not connected yet" : v.link_text);
}

// With a parent, an open "Radio" window is raised and returned instead of a second one being
// built. Without a parent, a new window is always made.
GtkWidget* radio_window(Run& run, MainWindowPort& port, GtkWidget* parent) {
  if (GtkWidget* open = parent ? Find_Window(parent, kTitle) : nullptr) {
    gtk_window_present(GTK_WINDOW(open));
    return open;
  }
  GtkWidget* wnd = Create_Window(parent, 0, 0, kTitle, nullptr);
  auto* st = new RadioWindowState{run, port};
  // The window owns `st` from here: drop_state deletes it when the window goes, so nothing else
  // may free it.
  g_object_set_data_full(G_OBJECT(wnd), kStateKey, st, drop_state);
  // The window reads the run four times a second: it goes with the main window, which
  // the run outlives.
  if (parent) g_signal_connect_object(parent, "destroy", G_CALLBACK(gtk_widget_destroy), wnd, G_CONNECT_SWAPPED);

  GtkWidget* sat = SPack("Satellite", "v", field("!sat", "Satellite", 24), "1", field("!mode", "Mode", 8), "1", NULL);
  GtkWidget* freqs = SPack("Frequencies [Hz]", "v",
      SPack(nullptr, "h", field("!down", "Downlink", 12), "1", field("!dopp down", "Doppler", 8), "1", NULL), "1",
      SPack(nullptr, "h", field("!up", "Uplink  ", 12), "1", field("!dopp up", "Doppler", 8), "1", NULL), "1",
      SPack(nullptr, "h", field("!set down", "Set down", 12), "1", field("!set up", "Set up", 12), "1", NULL), "1",
      field("!read", "Read back", 12), "1", NULL);
  GtkWidget* offset = SPack("Offset [Hz]", "h", field("!offset", "Offset", 8), "1",
                            Create_Button("Offset -", on_control), "1", Create_Button("Offset +", on_control), "1",
                            Create_Button("Reset offset", on_control), "1", NULL);
  GtkWidget* link = SPack("Rig", "v", field("!link", "Link", 40), "1",
      SPack(nullptr, "h", Create_Check("Engaged", on_control, run.radio_on() && run.radio.engaged), "1",
            Create_Check("Follow the dial", on_control, run.radio.params.follow_dial), "1",
            Create_Button("Disconnect", on_control), "1", NULL), "1", NULL);
  gtk_container_add(GTK_CONTAINER(wnd), SPack(nullptr, "v", sat, "1", freqs, "1", offset, "1", link, "1", NULL));
  gtk_widget_show_all(wnd);
  radio_window_refresh(wnd);
  // Stored in the state so that drop_state can remove the timer with the window. The first refresh
  // above fills the entries before the first tick.
  st->timer = g_timeout_add(kRefreshMs, refresh_tick, wnd);
  return wnd;
}

}  // namespace tarvex::gui
