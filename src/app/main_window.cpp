// The main window: its layout, the button and menu dispatchers, the map's key and
// pointer handlers, and the API later windows wire themselves in with.
#include "app/main_window.h"

#include <gdk/gdkkeysyms.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/main_window_impl.h"
#include "elements/kepler_age.h"
#include "orbit/angles.h"
#include "orbit/clock.h"
#include "orbit/sat_compute.h"
#include "orbit/timeconv.h"
#include "platform/socket.h"
#include "platform/timing.h"
#include "qwid/qwid.h"
#include "rotor/protocol.h"
#include "rotor/remote_calc.h"
#include "rotor/rotor_drive.h"
#include "station/startup.h"

namespace tarvex::gui {
namespace {

// The key under which the MainWindow pointer is stored on the top-level GTK window. main_window_of
// reads it back from any widget inside that window, and on_main_destroyed clears it so that
// signals arriving late find nothing.
constexpr const char* kMainWindowKey = "tarvex_main_window";

// Entries whose window another part of the program builds: insensitive until it adds
// its action.
constexpr const char* kForeignItems[] = {
    "File/Keplerfile...", "Edit/Select sat...", "Edit/Show Kepler...", "Edit/Preferences...",
    "Predict/Predict...", "Help/Debug...",      "Download",            "Select sat",
    "Edit kepler",          "Predict/Satellites...", "Predict/Sky...", "Predict/Pass details...",
    "Predict/Radio...",
};

// kBlack marks a link that could not be opened; green and red come from link_colour.
constexpr LabelColor kBlack{0, 0, 0};
constexpr LabelColor kGreen{0, 255, 0};
constexpr LabelColor kRed{255, 0, 0};
// The period of link_upkeep, once a second.
constexpr guint kUpkeepMs = 1000;

MainWindow* mw_of(gpointer widget) { return main_window_of(widget); }

// Paints the background ('B') of the connection entry, and does nothing when the entry is not
// found.
void color_connection(MainWindow& mw, LabelColor c) {
  if (GtkWidget* e = Find_Widget(mw.window, "!^Connection")) Set_Widgetcolor(e, 'B', c.red, c.green, c.blue);
}

// Writes connection_label's text and tooltip and resets the background to white; callers then set
// the real colour through color_connection, as main_window_create and main_window_settings_changed
// do.
void show_connection_label(MainWindow& mw) {
  const ConnectionLabel l = connection_label(mw.s);
  Set_Entry1(mw.window, "!^Connection", l.text.c_str());
  if (GtkWidget* e = Find_Widget(mw.window, "!^Connection")) {
    Set_Widgetcolor(e, 'B', 255, 255, 255);
    gtk_widget_set_tooltip_text(e, l.tooltip.c_str());
  }
}

// Green while output is on and the link up, red while it is being reopened; white
// (as the label starts) while output is off.
LabelColor link_colour(const MainWindow& mw) {
  // An off toggle gives a default-constructed colour; only with output on is the link's state
  // consulted.
  if (!Get_Button(mw.window, "Disabled/Enabled")) return LabelColor{};
  return mw.run.link_keeper().down() ? kRed : kGreen;
}

// The observer position is kept in radians in the settings; the zoom-at-position calls take
// degrees.
void observer_deg(const MainWindow& mw, double& lon, double& lat) {
  lon = rad_to_deg(mw.s.observer.lon);
  lat = rad_to_deg(mw.s.observer.lat);
}

// ---- "Disabled/Enabled" ------------------------------------------------------------------

// While output is on, the link is looked after once a second whatever "Run" is: a lost
// link is reopened, and the rotctld read-back asked when no update has asked already.
gboolean link_upkeep(gpointer data) {
  MainWindow& mw = *static_cast<MainWindow*>(data);
  if (!mw.window) return FALSE;
  ++mw.stats.upkeeps;
  // A changed update counter means run_update ran since the previous upkeep; keep_links is then
  // asked not to fetch the read-back again, since its second argument is !updated.
  const bool updated = mw.stats.updates != mw.upkeep_updates;
  mw.upkeep_updates = mw.stats.updates;
  mw.run.keep_links(monotonic_ms(), !updated);
  // TRUE keeps the GLib timeout repeating until output_toggled removes it; the FALSE above removes
  // it once the window is gone.
  return TRUE;
}

void output_toggled(MainWindow& mw, bool on) {
  // Any old upkeep timer is removed first, so a repeated "on" never leaves two timers running.
  if (mw.upkeep_timer) g_source_remove(mw.upkeep_timer);
  mw.upkeep_timer = 0;
  if (!on) {
    mw.run.set_output(false);
    return;
  }
  const LineLink& link = mw.run.link;
  // A link that cannot be opened turns the toggle back off quietly, so button_pressed is not
  // re-entered, paints the label black and names the failing address by link type.
  if (!mw.run.set_output(true)) {
    set_toggle_quietly(mw, "Disabled/Enabled", false);
    color_connection(mw, kBlack);
    if (link.params.link_type == kLinkSerial) {
      const std::string& why = link.serial_error();
      mw.sink.message_box("ERROR", "Can't open RS232 port '" + link.serial_name() + "'" +
                                       (why.empty() ? "" : "\n" + why));
    } else if (link.params.link_type == kLinkRotctld) {
      mw.sink.message_box("ERROR", "Can't open rotctld address '" + mw.s.rotctld_ip + "' port '" + mw.s.rotctld_port + "'");
    } else {
      mw.sink.message_box("ERROR", "Can't open eth address '" + mw.s.eth_ip + "' port '" + mw.s.eth_port + "'");
    }
    return;
  }
  // The counter baseline is taken now, so the first upkeep compares only against updates made
  // after output came on.
  mw.upkeep_updates = mw.stats.updates;
  mw.upkeep_timer = g_timeout_add(kUpkeepMs, link_upkeep, &mw);
}

// ---- button dispatcher -----------------------------------------------------------------

void button_pressed(GtkWidget* w, char* id) {
  MainWindow* mwp = mw_of(w);
  // setting_toggle is set only inside set_toggle_quietly: a toggle changed there shows its new
  // state without running its action.
  if (!mwp || !id || mwp->setting_toggle) return;
  MainWindow& mw = *mwp;
  const std::string_view name(id);
  // A registered action takes precedence over the built-in names, so a window added later handles
  // its own buttons such as "Download" or "Select sat".
  if (auto it = mw.actions.find(name); it != mw.actions.end()) {
    if (it->second) it->second();
    return;
  }
  if (name == "Show rotors & observation surrounding") {
    Show_Button(mw.window, "!surpart", Get_Button(w, id));
    // Resizing to 1 by 1 lets the window shrink back to its natural size after the surroundings
    // part is hidden.
    gtk_window_resize(GTK_WINDOW(mw.window), 1, 1);
    if (Get_Button(w, id)) draw_surroundings(mw, "");
  } else if (name == "Run") {
    start_stop_run(mw, Get_Button(w, id) != 0);
  } else if (name == "Auto sel") {
    mw.app.auto_sel = Get_Button(w, id) != 0;
  } else if (name == "Disabled/Enabled") {
    // The toggle's label is updated before its action, as for "sat/rot" below.
    Update_Togglelabel(w);
    output_toggled(mw, Get_Button(w, id) != 0);
  } else if (name == "sat/rot") {
    Update_Togglelabel(w);
    mw.app.show_rotor = Get_Button(w, id) != 0;
  }
}

// ---- menu dispatcher ---------------------------------------------------------------------

void after_view_change(MainWindow& mw) { map_canvas_set_scroll(mw.map); }

void menu_chosen(GtkWidget* item, char* id) {
  MainWindow* mwp = mw_of(item);
  if (!mwp || !id) return;
  MainWindow& mw = *mwp;
  const std::string_view name(id);
  // Registered actions come first here as in button_pressed, which is how the entries listed in
  // kForeignItems reach their windows.
  if (auto it = mw.actions.find(name); it != mw.actions.end()) {
    if (it->second) it->second();
    return;
  }
  MapView& v = mw.map.view;
  double lon, lat;
  observer_deg(mw, lon, lat);
  if (name == "File/Quit") {
    // The quit is asked only while a main loop runs.
    if (gtk_main_level() > 0) gtk_main_quit();
  } else if (name == "Zoom/100% (f)") {
    v.zoom_x = v.zoom_y = 1;
    after_view_change(mw);
  } else if (name == "Zoom/In pos (i)") {
    // The menu entries pass false as the last argument; the matching keys in map_key_pressed pass
    // true.
    zoom_in_at(v, lon, lat, false);
    after_view_change(mw);
  } else if (name == "Zoom/Out pos (o)") {
    zoom_out_at(v, lon, lat, false);
    after_view_change(mw);
  } else if (name == "Zoom/In (I)") {
    zoom_in_centre(v);
    after_view_change(mw);
  } else if (name == "Zoom/Out (O)") {
    zoom_out_centre(v);
    after_view_change(mw);
  } else if (name == "Help/Prog info...") {
    mw.sink.message_box("Program info", prog_info_text(mw.s, [](const std::string& host) {
                          // A host that cannot be resolved is passed on as an empty string.
                          return resolve_ipv4(host).value_or(std::string());
                        }));
  } else if (name == "Help/Search port") {
    // The search result is applied to the settings and the link by apply_search_result, which also
    // reports through the sink.
    const int r = search_port(mw.run.link, mw.run.port_search, mw.sink);
    apply_search_result(r, mw.run.port_search, mw.s, mw.run.link, mw.sink);
  } else if (name == "Help/Calibrate") {
    calibrate(mw.run.link, mw.sink);
  } else if (name == "Help/Upload time") {
    const TimeRec t = now_utc(0, nullptr);
    // A send that wrote nothing, or failed, is taken to mean that no link is open.
    if (send_cmd(mw.run.link, "upload_time=" + remote_time_text(t) + "\n") <= 0)
      mw.sink.message_box("Error", "No eth or serial active.");
  }
}

// ---- map key and pointer handlers ------------------------------------------------------------

gboolean map_key_pressed(GtkWidget* wnd, GdkEventKey* ev, gpointer) {
  MainWindow* mwp = mw_of(wnd);
  if (!mwp || !ev) return FALSE;
  MainWindow& mw = *mwp;
  // Keys typed into a field belong to the field (the time fields take digits and
  // cursor keys); only the others move the map.
  GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(wnd));
  // Returning FALSE lets GTK deliver the key to the focused editable field.
  if (focus && GTK_IS_EDITABLE(focus) && gtk_editable_get_editable(GTK_EDITABLE(focus))) return FALSE;
  MapView& v = mw.map.view;
  double lon, lat;
  observer_deg(mw, lon, lat);
  switch (ev->keyval) {
    case GDK_I: zoom_in_centre(v); break;
    case GDK_O: zoom_out_centre(v); break;
    case GDK_Left: pan_west(v); break;
    case GDK_Right: pan_east(v); break;
    case GDK_Up: pan_north(v); break;
    case GDK_Down: pan_south(v); break;
    case GDK_f: reset_view(v); break;
    case GDK_i: zoom_in_at(v, lon, lat, true); break;
    case GDK_o: zoom_out_at(v, lon, lat, true); break;
    default: return FALSE;
  }
  // Only keys that changed the view reach this point; the scroll bars are then brought in line.
  after_view_change(mw);
  return TRUE;
}

// map_pointer is registered for both pointer slots of the canvas, which is why it handles motion
// and button presses alike.
gboolean map_pointer(GtkWidget* area, GdkEvent* ev, gpointer) {
  MainWindow* mwp = mw_of(area);
  if (!mwp || !ev) return FALSE;
  MainWindow& mw = *mwp;
  int x = 0, y = 0;
  GdkModifierType state = static_cast<GdkModifierType>(0);
  bool press1 = false;
  if (ev->type == GDK_MOTION_NOTIFY) {
    if (ev->motion.is_hint) {
      // A motion hint carries no usable position, so the current pointer position and modifier
      // state are queried instead.
      gdk_window_get_pointer(ev->motion.window, &x, &y, &state);
    } else {
      x = static_cast<int>(ev->motion.x);
      y = static_cast<int>(ev->motion.y);
      state = static_cast<GdkModifierType>(ev->motion.state);
    }
  } else if (ev->type == GDK_BUTTON_PRESS) {
    // A click on the map gives it the keys.
    gtk_widget_grab_focus(area);
    x = static_cast<int>(ev->button.x);
    y = static_cast<int>(ev->button.y);
    state = static_cast<GdkModifierType>(ev->button.state);
    press1 = ev->button.button == 1;
  } else {
    return FALSE;
  }
  const MapView& v = mw.map.view;
  // The cursor's latitude and longitude are shown for every motion and press, latitude first.
  Set_Entry(mw.window, "!pos cursor", "%4.1f  %4.1f", map_lat(v, y), map_lon(v, x));
  if (press1 || (state & GDK_BUTTON1_MASK)) {
    // button1_latch makes a held button act once: only the first press or motion with button 1
    // down selects, and any event without it clears the latch.
    if (!mw.button1_latch) {
      mw.button1_latch = true;
      // A satellite clicked on its mark becomes the followed one as if its "Sel" were
      // pressed, so that its pass, ground track and status fields follow at once. A
      // click anywhere else only gives the map the keys: it never turns the rotor.
      const Satellite* near = sat_by_id(mw.app.sats, nearest_satellite(mw.app.sats, v, x, y));
      GtkWidget* row = near ? Find_Widget(mw.window, near->name.c_str()) : nullptr;
      // Pressing the row's "/Sel" goes through the row's own handler, exactly as a click on that
      // button would.
      if (row) Set_Button(row, "/Sel", 1);
    }
  } else {
    mw.button1_latch = false;
  }
  return TRUE;
}

// ---- the frame ------------------------------------------------------------------------------

void draw_picked_pass(MainWindow& mw, RGBI& rgbi) {
  // Without a picked pass there is nothing to draw; main_window_show_pass fills it and
  // main_window_clear_pass empties it.
  if (!mw.picked) return;
  const PickedPassMarks& p = *mw.picked;
  const MapView& v = mw.map.view;
  const RgbColor& clr = mw.s.clr_sat_track_sel;
  for (std::size_t i = 1; i < p.track.size(); ++i) {
    const int x1 = map_x(v, rad_to_deg(p.track[i - 1].lon)), y1 = map_y(v, rad_to_deg(p.track[i - 1].lat));
    const int x2 = map_x(v, rad_to_deg(p.track[i].lon)), y2 = map_y(v, rad_to_deg(p.track[i].lat));
    // A segment across the map's edge is left out, as in the ground track.
    if (std::abs(x2 - x1) > 90 * v.ppl * v.zoom_x / 2) continue;
    draw_rgbline(&rgbi, clr, x1, y1, x2, y2);
  }
  draw_pass_mark(rgbi, v, p.aos, "Up", clr);
  draw_pass_mark(rgbi, v, p.los, "Down", clr);
  draw_pass_mark(rgbi, v, p.max, "Max", clr);
}

// `controller` belongs to the caller because scene.controller points at it; the scene is valid
// only while that local lives.
MapScene scene_of(MainWindow& mw, GeoPos& controller) {
  MapScene scene;
  scene.sats = &mw.app.sats;
  scene.followed = mw.app.followed;
  scene.settings = &mw.s;
  // A position reported by the controller during the last update takes precedence over the rotctld
  // read-back.
  if (mw.controller_pos) {
    controller = *mw.controller_pos;
    scene.controller = &controller;
  } else if (const Satellite* f = followed_sat(mw.app); mw.readback && f && f->kind == SAT_NORMAL) {
    // A rotator read back through rotctld: where it looks at the followed satellite's
    // range, on the controller's mark.
    controller = pointed_subpoint(mw.s.observer, AzEl{mw.readback->azim, mw.readback->elev}, f->look.range_m);
    scene.controller = &controller;
  }
  return scene;
}

// skipped_idle is cleared first so draw_after_rendering can schedule again; the update runs only
// if it is still skipped when the idle fires.
gboolean run_skipped_update(gpointer data) {
  MainWindow& mw = *static_cast<MainWindow*>(data);
  mw.skipped_idle = 0;
  if (!mw.window || !mw.update_skipped) return FALSE;
  show_followed_row(mw);
  run_update(mw);
  // FALSE makes the idle a one-shot.
  return FALSE;
}

// After every background rendering: the frame of the last update on the new background,
// and the update a time change asked for meanwhile.
void draw_after_rendering(MainWindow& mw, RGBI& rgbi) {
  GeoPos controller;
  const MapScene scene = scene_of(mw, controller);
  render_map_frame(scene, mw.app.now, mw.map.view, mw.map.background, rgbi);
  draw_picked_pass(mw, rgbi);
  // At most one idle is pending at a time for the skipped update.
  if (mw.update_skipped && !mw.skipped_idle) mw.skipped_idle = g_idle_add(run_skipped_update, &mw);
}

// ---- building -------------------------------------------------------------------------------

void set_toggle_colors(GtkWidget* toggle, const char* tooltip) {
  // The pressed and hovered backgrounds are shades of red, so an active toggle stands out.
  GdkColor active = qwid_color8(255, 136, 136), prelight = qwid_color8(255, 170, 170);
  Set_Color(toggle, GTK_RC_BG, nullptr, &prelight, &active, nullptr, nullptr);
  gtk_widget_set_tooltip_text(toggle, tooltip);
}

GtkWidget* build_menu_row(MainWindow& mw) {
  // A NULL-terminated list of label, callback and 0 triples; every entry goes to menu_chosen,
  // which first looks for a registered action.
  GtkWidget* bar = Create_Menu(mw.window,                                         //
                               "/File", menu_chosen, 0,                           //
                               "File/Keplerfile...", menu_chosen, 0,              //
                               "File/Quit", menu_chosen, 0,                       //
                               "/Edit", menu_chosen, 0,                           //
                               "Edit/Select sat...", menu_chosen, 0,              //
                               "Edit/Show Kepler...", menu_chosen, 0,             //
                               "Edit/", menu_chosen, 0,                           //
                               "Edit/Preferences...", menu_chosen, 0,             //
                               "/Zoom", menu_chosen, 0,                           //
                               "Zoom/100% (f)", menu_chosen, 0,                   //
                               "Zoom/In pos (i)", menu_chosen, 0,                 //
                               "Zoom/Out pos (o)", menu_chosen, 0,                //
                               "Zoom/In (I)", menu_chosen, 0,                     //
                               "Zoom/Out (O)", menu_chosen, 0,                    //
                               "/Predict", menu_chosen, 0,                        //
                               "Predict/Predict...", menu_chosen, 0,              //
                               "Predict/Satellites...", menu_chosen, 0,           //
                               "Predict/Sky...", menu_chosen, 0,                  //
                               "Predict/Pass details...", menu_chosen, 0,         //
                               "Predict/Radio...", menu_chosen, 0,                //
                               "/Help", menu_chosen, 0,                           //
                               "Help/Prog info...", menu_chosen, 0,               //
                               "Help/Debug...", menu_chosen, 0,                   //
                               "Help/Search port", menu_chosen, 0,                //
                               "Help/Calibrate", menu_chosen, 0,                  //
                               "Help/Upload time", menu_chosen, 0,                //
                               NULL);
  GtkWidget* pos = Create_Entry("!pos cursor", nullptr, "%-20s", "");
  // The offset shown is that at build time; main_window_settings_changed rewrites it.
  GtkWidget* utc = Create_Entry("+utc", nullptr, "%.2f",
                                static_cast<double>(utc_offset_at(mw.s, unix_seconds(mw.app.now))));
  // The "Download" button goes through button_pressed, which is where the action added by the
  // element windows takes it.
  GtkWidget* age = Create_ButtonArray(nullptr, button_pressed, 2,                    //
                                      ENTRY_NOFUNC, "Kepler age", "%-3d%10s", -1, "",  //
                                      BUTTON, "Download", 0);
  return Pack(nullptr, 'h', Pack(nullptr, 'h', Pack(nullptr, 'h', bar, 1, pos, 1, NULL), 1, utc, 1, NULL), 1, age, 1,
              NULL);
}

GtkWidget* build_control_panel(MainWindow& mw) {
  GtkWidget* run = Create_Toggle("Run", button_pressed, FALSE);
  GtkWidget* autosel = Create_Toggle("Auto sel", button_pressed, FALSE);
  GtkWidget* output = Create_Toggle("Disabled/Enabled", button_pressed, FALSE);
  GtkWidget* satrot = Create_Toggle("sat/rot", button_pressed, FALSE);
  set_toggle_colors(run, "Start/stop calculations");
  set_toggle_colors(autosel, "Satellite to follow");
  set_toggle_colors(output, "Send position to rotors");
  set_toggle_colors(satrot, "Display sat dir. or rotor pos.");
  // All four toggles go through button_pressed, which acts by their names.
  GtkWidget* toggles = SPack(nullptr, "v", run, "fe1", autosel, "1", output, "1", satrot, "1", NULL);

  GtkWidget* status = Create_ButtonArray(nullptr, status_entry_changed, 4,          //
                                         ENTRY, "^lon", "%05.1f", 0.0,              //
                                         ENTRY, "^lat", "%05.1f", 0.0,              //
                                         ENTRY, "^elev", "%05.1f", 0.0,             //
                                         ENTRY, "^azim", "%05.1f", 0.0,             //
                                         ENTRY, "^X", "%05.1f", 0.0,                //
                                         ENTRY, "^Y", "%05.1f", 0.0,                //
                                         ENTRY, "^Dist [km]", "%-5d", 0,            //
                                         ENTRY, "^Dopp [ppm]", "%5.1f", 0.0,        //
                                         ENTRY, "^Dopp [Hz]", "%-6d", 0, 0);
  const std::int64_t now_unix = unix_seconds(mw.app.now);
  const TimeRec t = to_local(mw.app.now, utc_offset_at(mw.s, now_unix));
  // Each spin range goes one step past the valid values (month 0 to 13, hour -1 to 24), so a step
  // over either end reaches time_field_changed, which hands the out-of-range field to tm_to_unix
  // before converting.
  GtkWidget* times = Create_ButtonArray(nullptr, time_field_changed, 0,                               //
                                        SPIN, "^year", "%01d%01d%d", t.year + 1900, 1980, 2040,       //
                                        SPIN, "^month", "%01d%01d%d", t.mon + 1, 0, 13,               //
                                        SPIN, "^day", "%01d%01d%d", t.mday, 0, 32,                    //
                                        SPIN, "^hour", "%01d%01d%01d", t.hour, -1, 24,                //
                                        SPIN, "^min", "%01d%01d%01d", t.min, -1, 60,                  //
                                        SPIN, "^sec", "%01d%01d%01d", t.sec, -1, 60,                  //
                                        LED, "!TimingAlarm", 0x000, 0);
  GtkWidget* check = Create_Check("Show rotors & observation surrounding", button_pressed, mw.s.show_rot_surr);
  // The fields show local display time: the frame says which.
  const std::string zone = zone_label_at(mw.s, now_unix);
  GtkWidget* time_block = Pack(zone.c_str(), 'h', times, 1, NULL);
  // Kept so the tick and main_window_settings_changed can relabel the frame when the zone's name
  // changes.
  mw.time_frame = time_block;
  GtkWidget* column = SPack(nullptr, "v", status, "1", time_block, "1",
                            Pack("", 'v', check, 1, NULL), "E1", NULL);
  GtkWidget* text = Create_Text("Textje", FALSE, "Courier New 10");
  // The text column gets a fixed width of 200 pixels and any height.
  gtk_widget_set_size_request(text, 200, -1);
  return Pack(nullptr, 'h', toggles, 5, column, 5, text, 5, NULL);
}

GtkWidget* build_selection_panel(MainWindow& mw) {
  const bool bottom = mw.s.buttonsatsel_bottom;
  // "!Satselect" is left empty here; build_sat_rows fills it after the whole window is built.
  GtkWidget* rows = SPack("!Satselect", bottom ? "hs" : "vs", NULL);
  if (!bottom) gtk_widget_set_size_request(rows, 120, -1);
  GtkWidget* uploaded = Create_Entry("^Sat. uploaded", nullptr, "%16s", "");
  GtkWidget* conn = Pack("Connection", 'v', Create_Entry("!^Connection", nullptr, "%16s", ""), 1, NULL);
  // The buttons of the selection and element editor windows.
  GtkWidget* buttons = Pack(nullptr, 'h', Create_Button("Select sat", button_pressed), 1,
                            Create_Button("Edit kepler", button_pressed), 1, NULL);
  GtkWidget* group = Pack("", 'v', uploaded, 1, conn, 1, buttons, 1, NULL);
  // The panel runs horizontally when the selection buttons sit at the bottom, vertically
  // otherwise.
  return Pack(nullptr, bottom ? 'h' : 'v', rows, 4, group, bottom ? 4 : 1, NULL);
}

void on_main_destroyed(GtkWidget* w, gpointer) {
  if (MainWindow* mw = mw_of(w)) {
    // Every pending timer and idle is removed, so no callback runs on a window that is gone; a
    // null window is what the other handlers and main_window_free check.
    if (mw->timer) g_source_remove(mw->timer);
    if (mw->tick_idle) g_source_remove(mw->tick_idle);
    if (mw->skipped_idle) g_source_remove(mw->skipped_idle);
    if (mw->upkeep_timer) g_source_remove(mw->upkeep_timer);
    mw->timer = mw->tick_idle = mw->skipped_idle = mw->upkeep_timer = 0;
    mw->stats.timer_running = false;
    mw->window = nullptr;
  }
  // With the key cleared, main_window_of returns null for any signal still arriving.
  g_object_set_data(G_OBJECT(w), kMainWindowKey, nullptr);
  destroy_window(w);
  // Closing the main window ends the main loop, and with it gtk_main in main.
  if (gtk_main_level() > 0) gtk_main_quit();
}

}  // namespace

// ---- shared with the other files -----------------------------------------------------------

void set_toggle_quietly(MainWindow& mw, const char* id, bool on) {
  GtkWidget* w = Find_Widget(mw.window, id);
  if (!w || !GTK_IS_TOGGLE_BUTTON(w)) return;
  // The flag makes button_pressed return early, so only the toggle's state and label change, not
  // the action behind it.
  mw.setting_toggle = true;
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(w), on);
  Update_Togglelabel(w);
  mw.setting_toggle = false;
}

void show_followed_row(MainWindow& mw) {
  Satellite* f = followed_sat(mw.app);
  if (!f || !mw.window) return;
  if (GtkWidget* row = Find_Widget(mw.window, f->name.c_str()))
    if (GtkWidget* sel = Find_Widget(row, "/Sel"))
      if (!gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(sel))) Set_Button(sel, nullptr, 1);
}

void run_update(MainWindow& mw) {
  // No update runs while write_fields is setting the fields, nor inside another update, which a
  // Sel press from show_followed_row could start.
  if (mw.time_being_set || mw.in_update) return;
  // While the map background renders, the update is only marked; draw_after_rendering schedules it
  // once rendering is over.
  if (map_rendering(mw.map.flags)) {
    mw.update_skipped = true;
    return;
  }
  mw.update_skipped = false;
  mw.in_update = true;
  const auto t0 = std::chrono::steady_clock::now();
  // Cleared first, so only a position reported during this update is drawn.
  mw.controller_pos.reset();
  mw.run.update(mw.app.now);
  // The update's duration in milliseconds, read back through main_window_stats.
  mw.stats.last_update_ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  ++mw.stats.updates;
  mw.in_update = false;
  // An automatic choice became the followed satellite during the update: its row says so.
  show_followed_row(mw);
  show_followed_kepler_age(mw, false);
}

void MainWindowView::show_controller_position(float lat_deg, float lon_deg) {
  GeoPos p;
  // Degrees become radians, the unit scene_of and the map's geometry use.
  p.lat = static_cast<float>(deg_to_rad(lat_deg));
  p.lon = static_cast<float>(deg_to_rad(lon_deg));
  mw_.controller_pos = p;
}

void MainWindowView::update_done() {
  GeoPos controller;
  const MapScene scene = scene_of(mw_, controller);
  // When the canvas does not take the frame, neither the frame counter nor the picked pass is
  // touched.
  if (!map_canvas_show_frame(mw_.map, scene, mw_.app.now)) return;
  ++mw_.stats.frames;
  if (mw_.picked && mw_.map.area) {
    if (RGBI* rgbi = Get_RGBI(mw_.map.area)) {
      draw_picked_pass(mw_, *rgbi);
      // The picked pass is drawn over the new frame and the whole area refreshed, so it is not
      // lost under the frame.
      Refresh_Rect(mw_.map.area, 0, 0, mw_.map.area->allocation.width, mw_.map.area->allocation.height);
    }
  }
}

// ---- API ------------------------------------------------------------------------------------

MainWindow* main_window_of(gpointer widget) {
  GtkWidget* top = Find_Parent_Window(widget);
  // Null when the widget has no top window or the key was cleared by on_main_destroyed.
  return top ? static_cast<MainWindow*>(g_object_get_data(G_OBJECT(top), kMainWindowKey)) : nullptr;
}

MainWindow* main_window_create(Run& run, const MainWindowOptions& options) {
  AppState& app = run.app();
  Settings& s = run.settings();
  auto* mw = new MainWindow(run);
  mw->options = options;
  // The run now reports through this window's sink and view until main_window_free detaches it.
  run.attach(mw->sink, &mw->view);
  run.link.sink = &mw->sink;
  run.link.params = link_params_from_settings(s);
  // A zoom-1 scale from the application state wins over the settings' map size.
  mw->map.view.ppl = app.pixels_per_degree > 0 ? app.pixels_per_degree : s.map_size;
  mw->map.map_path = app.map_path;
  mw->map.settings = &s;
  mw->map.sink = &mw->sink;
  // Called after every background rendering.
  mw->map.draw_overlays = [mw](RGBI& rgbi) { draw_after_rendering(*mw, rgbi); };

  // The window, its menu row and the map canvas.
  mw->window = Create_Window(nullptr, 0, 0, "tarvex", on_main_destroyed);
  // The pointer is stored before any widget is built, so callbacks firing during construction
  // already find the window through main_window_of.
  g_object_set_data(G_OBJECT(mw->window), kMainWindowKey, mw);
  GtkWidget* menu_row = build_menu_row(*mw);
  const CanvasSize size = canvas_size(mw->map.view.ppl);
  GtkWidget* area = Create_Canvas(mw->window, size.width, size.height, gui::map_canvas_configure, map_key_pressed,
                                  map_pointer, map_pointer, nullptr);
  // The canvas must be able to take focus for the map keys; map_pointer gives it focus on a click.
  GTK_WIDGET_SET_FLAGS(area, GTK_CAN_FOCUS);
  // The canvas keeps the map's shape (360 by 180 degrees) however the window is sized:
  // no black strip beside the map for the names to spill onto.
  GtkWidget* shape = gtk_aspect_frame_new(nullptr, 0.0f, 0.0f, 2.0f, FALSE);
  gtk_frame_set_shadow_type(GTK_FRAME(shape), GTK_SHADOW_NONE);
  gtk_container_add(GTK_CONTAINER(shape), area);
  gtk_widget_show(shape);
  GtkWidget* canvas_unit = Add_Scrollbars(shape, "hbar", "vbar", gui::map_canvas_scrolled);

  // The panels and the two pages.
  GtkWidget* control = build_control_panel(*mw);
  GtkWidget* selection = build_selection_panel(*mw);
  GtkWidget* track_inner;
  if (s.buttonsatsel_bottom) {
    track_inner = Pack(nullptr, 'v', canvas_unit, 1, control, 1, selection, 1, NULL);
  } else {
    GtkWidget* column = SPack(nullptr, "v", canvas_unit, "ef1", control, "1", NULL);
    track_inner = SPack(nullptr, "h", column, "ef1", selection, "1", NULL);
  }
  GtkWidget* surpart = Pack("!surpart", 'h', build_surroundings(*mw), 1, NULL);
  GtkWidget* track = SPack(nullptr, "h", track_inner, "ef1", surpart, "1", NULL);
  GtkWidget* notebook = Create_Notebook(nullptr, 2, "track", track, "rotor", build_rotor_page(), NULL);
  gtk_container_add(GTK_CONTAINER(mw->window), SPack(nullptr, "v", menu_row, "1", notebook, "ef1", NULL));
  map_canvas_attach(mw->map, area, Find_Widget(mw->window, "hbar"), Find_Widget(mw->window, "vbar"));

  // Each entry whose window is built elsewhere stays insensitive until main_window_add_action
  // enables it.
  for (const char* item : kForeignItems) Sense_Button(mw->window, item, FALSE);

  build_sat_rows(mw->window, "!Satselect", app, s);

  gtk_widget_show_all(mw->window);
  if (!s.show_rot_surr) Show_Button(mw->window, "!surpart", 0);
  gtk_window_resize(GTK_WINDOW(mw->window), 1, 1);
  if (s.wnd_autoplace) place_window(mw->window, 0, 0, left_top);

  // Set_Button acts as a click, so start_stop_run starts the timer through button_pressed.
  if (app.run_at_start) Set_Button(mw->window, "Run", 1);
  // "Output_pos" opens the link as the toggle does; a link that cannot be opened is
  // reported and leaves the toggle off.
  if (!s.calc_remote && s.output_pos) Set_Button(mw->window, "Disabled/Enabled", 1);
  // The port search works only on the serial link.
  if (!s.serial) Sense_Button(mw->window, "Help/Search port", FALSE);
  if (app.show_rotor) Set_Button(mw->window, "sat/rot", 1);
  show_connection_label(*mw);
  color_connection(*mw, link_colour(*mw));
  Show_Button(mw->window, "^Sat. uploaded", s.calc_remote);
  // The rotor page is made current once and then the track page, which stays in front.
  gtk_notebook_set_current_page(GTK_NOTEBOOK(notebook), 1);
  gtk_notebook_set_current_page(GTK_NOTEBOOK(notebook), 0);
  show_followed_kepler_age(*mw, true);

  // The first calculation, through the time fields.
  Set_Adjust(mw->window, "^sec", "%d", 1);
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
  // Pending events are handled between the two changes of the seconds field; the field ends at 0.
  Set_Adjust(mw->window, "^sec", "%d", 0);

  // The FIXED entry's row is hidden, not removed: it stays in the satellite list.
  if (GtkWidget* fixed = Find_Widget(mw->window, "FIXED"))
    if (GtkWidget* parent = gtk_widget_get_parent(fixed)) gtk_widget_hide(parent);
  return mw;
}

void main_window_free(MainWindow* mw) {
  if (!mw) return;
  // Destroying the widget runs on_main_destroyed, which already removes the sources and zeroes
  // their ids, so the removals below are skipped then.
  if (mw->window) gtk_widget_destroy(mw->window);
  if (mw->timer) g_source_remove(mw->timer);
  if (mw->tick_idle) g_source_remove(mw->tick_idle);
  if (mw->skipped_idle) g_source_remove(mw->skipped_idle);
  if (mw->upkeep_timer) g_source_remove(mw->upkeep_timer);
  // The run outlives its window: it shows nothing more, and its link is closed.
  mw->run.link.link_close();
  // The link pointed at this window's sink, which is freed with the window, so it is redirected
  // first.
  mw->run.link.sink = &null_sink();
  mw->run.detach();
  delete mw;
}

// A second action for the same item replaces the first; both dispatchers look it up before their
// built-in names.
void main_window_add_action(MainWindow& mw, const char* item, std::function<void()> action) {
  if (!item) return;
  mw.actions[item] = std::move(action);
  if (mw.window) Sense_Button(mw.window, item, TRUE);
}

void main_window_set_time(MainWindow& mw, std::int64_t unix_seconds, int msec) {
  TimeRec t = unix_to_tm(unix_seconds);
  // A millisecond value outside 0 to 999 is clamped: 1500 gives 999, -5 gives 0.
  t.msec = std::clamp(msec, 0, 999);
  set_time_fields(mw, t);
}

void main_window_set_run(MainWindow& mw, bool on) {
  // Set_Button acts as a click, so the timer starts or stops through button_pressed.
  if (mw.window) Set_Button(mw.window, "Run", on ? 1 : 0);
}

bool main_window_run(const MainWindow& mw) {
  return mw.window && Get_Button(mw.window, "Run") != 0;
}

// start_stop_run calls each listener with the state in force, which is false when a remote
// calculation refused to start.
void main_window_on_run_changed(MainWindow& mw, std::function<void(bool)> listener) {
  mw.run_listeners.push_back(std::move(listener));
}

void main_window_elements_changed(MainWindow& mw) {
  if (!mw.window) return;
  // Passes found with the elements before are searched again with the new ones.
  for (Satellite& sat : mw.app.sats) sat.pass_searched_from = 0;
  remove_sat_rows(mw.window, "!Satselect", mw.app);
  build_sat_rows(mw.window, "!Satselect", mw.app, mw.s);
  if (GtkWidget* fixed = Find_Widget(mw.window, "FIXED"))
    if (GtkWidget* parent = gtk_widget_get_parent(fixed)) gtk_widget_hide(parent);
  show_followed_kepler_age(mw, true);
  main_window_redraw(mw);
}

// The rows and the link are left alone; only the displays and the cycle's timing follow the new
// settings.
void main_window_settings_changed(MainWindow& mw) {
  if (!mw.window) return;
  const std::int64_t now_unix = unix_seconds(mw.app.now);
  Set_Entry(mw.window, "+utc", "%.2f", static_cast<double>(utc_offset_at(mw.s, now_unix)));
  if (mw.time_frame && GTK_IS_FRAME(mw.time_frame))
    gtk_frame_set_label(GTK_FRAME(mw.time_frame), zone_label_at(mw.s, now_unix).c_str());
  // The link's parameters are not taken from the settings here: its type changes only
  // when the preferences dialog switches one on, which sets them there.
  show_connection_label(mw);
  color_connection(mw, link_colour(mw));
  Sense_Button(mw.window, "Help/Search port", mw.s.serial);
  Show_Button(mw.window, "^Sat. uploaded", mw.s.calc_remote);
  mw.map.map_path = mw.app.map_path;
  // A new period takes effect at once when the cycle runs.
  if (mw.timer) {
    // Stopping and starting again takes the new repetition time; listeners see false and then
    // true.
    start_stop_run(mw, false);
    start_stop_run(mw, true);
  }
  map_canvas_request(mw.map);
  main_window_redraw(mw);
}

MapView& main_window_map(MainWindow& mw) { return mw.map.view; }

void main_window_view_changed(MainWindow& mw) { map_canvas_set_scroll(mw.map); }

// An update, which may be deferred while the map renders, followed by the surroundings.
void main_window_redraw(MainWindow& mw) {
  run_update(mw);
  draw_surroundings(mw, "");
}

void main_window_show_pass(MainWindow& mw, SatId id, const PassInfo& pass) {
  Satellite* sat = sat_by_id(mw.app.sats, id);
  if (!sat) return;
  PickedPassMarks marks;
  marks.sat = id;
  // The sub-points along the pass, a point a minute, computed on a copy.
  Satellite copy = *sat;
  const LookConfig cfg = look_config(mw.s);
  auto at = [&](std::int64_t t) {
    sat_compute(unix_to_tm(t), copy, nullptr, &mw.s.observer, false, cfg, mw.app.fixed_point);
    return copy.subsat;
  };
  marks.aos = at(pass.aos_time);
  marks.los = at(pass.los_time);
  marks.max = at(pass.max_time);
  // One point a minute from AOS up to, not including, LOS, then LOS itself: AOS 0 and LOS 150 give
  // points at 0, 60, 120 and 150.
  for (std::int64_t t = pass.aos_time; t < pass.los_time; t += 60) marks.track.push_back(at(t));
  marks.track.push_back(marks.los);
  mw.picked = std::move(marks);
  mw.run.show_picked_pass(id, pass);
  main_window_redraw(mw);
}

void main_window_clear_pass(MainWindow& mw) {
  mw.picked.reset();
  main_window_redraw(mw);
}

UiSink& main_window_sink(MainWindow& mw) { return mw.sink; }
GtkWidget* main_window_widget(MainWindow& mw) { return mw.window; }
LineLink& main_window_link(MainWindow& mw) { return mw.run.link; }
void main_window_set_debug_open(MainWindow& mw, bool open) { mw.run.cycle.debug_window_open = open; }
// The window's counters, plus the map's rendering count and whether it is rendering or has an idle
// pending.
MainWindowStats main_window_stats(const MainWindow& mw) {
  MainWindowStats st = mw.stats;
  st.renderings = mw.map.renderings;
  st.map_busy = map_rendering(mw.map.flags) || mw.map.idle != 0;
  return st;
}

}  // namespace tarvex::gui
