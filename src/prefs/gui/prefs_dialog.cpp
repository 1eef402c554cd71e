// The preferences dialog. Controls are built from the settings and found again by
// identifier; one handler, prefs_changed, writes each control's setting. The dialog's
// host lives on the window as object data, so the handler needs no global.
#include "prefs/gui/prefs_dialog.h"

#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

#include "orbit/angles.h"
#include "platform/capacity.h"
#include "platform/fs.h"
#include "platform/numbers.h"
#include "platform/serial.h"
#include "platform/strformat.h"
#include "prefs/gui/places_window.h"
#include "prefs/pref_load.h"
#include "prefs/pref_table.h"
#include "qwid/qwid.h"
#include "rotor/link.h"

using namespace tarvex;

namespace {

constexpr const char* kTitle = "Preferences";
constexpr const char* kHostKey = "prefs_host";
// Set while the dialog writes its own controls: their handlers then leave the settings
// alone (building, and keeping "!Limit" and "!Limit deg" in step).
constexpr const char* kQuietKey = "prefs_quiet";

// Elevation thresholds carry the same hundredth of a degree as after loading, so a
// value set here behaves as it will after the next start.
constexpr double kElevMargin = 0.01;

constexpr std::size_t kObserverNameMax = 90;
constexpr std::size_t kHostTextMax = kHostCap - 1;

PrefsDialogHost* host_of(GtkWidget* any) {
  GtkWidget* wnd = Find_Parent_Window(any);
  return wnd ? static_cast<PrefsDialogHost*>(g_object_get_data(G_OBJECT(wnd), kHostKey)) : nullptr;
}

bool quiet(GtkWidget* wnd) { return g_object_get_data(G_OBJECT(wnd), kQuietKey) != nullptr; }

class Quiet {
 public:
  explicit Quiet(GtkWidget* wnd) : wnd_(wnd), was_(quiet(wnd)) { g_object_set_data(G_OBJECT(wnd), kQuietKey, wnd); }
  ~Quiet() {
    if (!was_) g_object_set_data(G_OBJECT(wnd_), kQuietKey, nullptr);
  }
  Quiet(const Quiet&) = delete;
  Quiet& operator=(const Quiet&) = delete;

 private:
  GtkWidget* wnd_;
  bool was_;
};

float rad(double deg) { return static_cast<float>(deg_to_rad(deg)); }
double deg(float r) { return rad_to_deg(r); }
float elev_rad(double deg) { return rad(deg + kElevMargin); }
// What an elevation spin shows: the degrees without the margin, to the tenth it shows
// (and never "-0.0").
double elev_deg(float r) {
  const double d = std::round((deg(r) - kElevMargin) * 10.0) / 10.0;
  return d == 0 ? 0.0 : d;
}

// ---- callbacks: every control ends in prefs_changed ------------------------------------

void on_control(GtkWidget* w, gpointer id) { prefs_changed(w, static_cast<const char*>(id)); }

void on_adjust(GtkAdjustment* adj, gpointer id) {
  prefs_changed(static_cast<GtkWidget*>(gtk_object_get_data(GTK_OBJECT(adj), QWID_ADJ)),
                static_cast<const char*>(id));
}

void on_colour(GtkWidget* w, gpointer id) { prefs_changed(w, static_cast<const char*>(id)); }

// An option menu calls once per item with the item's text; the menu's own identifier
// is what the handler wants.
void on_option(GtkWidget* combo, gpointer) { prefs_changed(combo, qwid_get_id(combo)); }

void on_close(GtkWidget* w, gpointer) { Close_Window(w); }

// ---- builders -------------------------------------------------------------------------

// A spin of floats: `decimals` shown, stepping `step`.
GtkWidget* fspin(const char* id, double value, double lo, double hi, double step, int decimals) {
  const std::string fmt = strprintf("%%5.%df%%f%%f%%f", decimals);
  return Create_Spin(id, on_adjust, fmt.c_str(), step, value, lo, hi);
}

GtkWidget* ispin(const char* id, int value, int lo, int hi) {
  return Create_Spin(id, on_adjust, "%5d%d%d", value, lo, hi);
}

// A control whose identifier shows no label, with a label beside it.
GtkWidget* labelled(const char* label, GtkWidget* control) {
  return Pack(nullptr, 'h', Create_Label("%s", label), 2, control, 2, NULL);
}

GtkWidget* entry(const char* id, const std::string& text, int width, std::size_t max_len) {
  // The text goes in as it stands: a command holding "%" is shown, and kept, as typed.
  GtkWidget* unit = Create_Entry_text(id, on_control, text.c_str());
  GtkWidget* e = Find_Widget1(unit, id, FALSE);
  if (!e) e = unit;
  if (GTK_IS_ENTRY(e)) {
    gtk_entry_set_width_chars(GTK_ENTRY(e), width);
    if (max_len) gtk_entry_set_max_length(GTK_ENTRY(e), static_cast<gint>(max_len));
  }
  return unit;
}

GtkWidget* display(const char* id, const std::string& text, int width) {
  GtkWidget* unit = Create_Entry_text(id, nullptr, text.c_str());
  GtkWidget* e = Find_Widget1(unit, id, FALSE);
  if (!e) e = unit;
  if (GTK_IS_ENTRY(e)) gtk_entry_set_width_chars(GTK_ENTRY(e), width);
  return unit;
}

GdkColor colour8(const RgbColor& c) {
  GdkColor g{};
  g.red = c.red;
  g.green = c.green;
  g.blue = c.blue;
  return g;
}

struct ColourKey {
  const char* id;
  const char* key;
};
constexpr ColourKey kColours[] = {
    {"!Satpos", "Clr.sat_mark_sel"},       {"!Area", "Clr.sat_area_sel"},
    {"!Track", "Clr.sat_track_sel"},       {"!Scanline", "Clr.sat_scanline_sel"},
    {"!extSatpos", "Clr.sat_mark_ext"},    {"!uSatpos", "Clr.sat_mark_nsel"},
    {"!uArea", "Clr.sat_area_nsel"},       {"!uTrack", "Clr.sat_track_nsel"},
    {"!uScanline", "Clr.sat_scanline_nsel"}, {"!Refpos", "Clr.ref_mark"},
    {"!Radiohor", "Clr.radio_hor"},        {"!Radiohor_obs", "Clr.radio_hor_obs"},
    {"!Raster", "Clr.raster"},             {"!Number", "Clr.number"},
};

RgbColor* colour_field(Settings& s, const char* id) {
  for (const ColourKey& c : kColours)
    if (std::strcmp(c.id, id) == 0) {
      const PrefRow* row = find_pref_row(c.key);
      return row ? &row->colour(s) : nullptr;
    }
  return nullptr;
}

GtkWidget* colour_button(Settings& s, const char* id, const char* label) {
  const GdkColor c = colour8(*colour_field(s, id));
  return labelled(label, Create_Colorsel(id, &c, on_colour));
}

struct SlotIds {
  const char *ena, *name, *path;
};
constexpr SlotIds kSlots[4] = {{"!ena0", "!Kepler file", "!fnkeps0"},
                               {"!ena1", "!Kepler file1", "!fnkeps1"},
                               {"!ena2", "!Kepler file2", "!fnkeps2"},
                               {"!ena3", "!Kepler file3", "!fnkeps3"}};

struct ProgIds {
  const char* id;
  std::string Settings::*field;
};
const ProgIds kProgs[] = {{"!Run always          ", &Settings::prog_track},
                          {"!Run 1x at sat. up   ", &Settings::prog_up},
                          {"!Run 1x at sat. down ", &Settings::prog_down},
                          {"!Run during sat. up  ", &Settings::prog_trackup}};

struct IpIds {
  const char *entry, *button;
  std::string Settings::*field;
};
const IpIds kIps[] = {{"!IP1", "Use IP1", &Settings::eth_ip1},
                      {"!IP2", "Use IP2", &Settings::eth_ip2},
                      {"!IP3", "Use IP3", &Settings::eth_ip3},
                      {"!IP4", "Use IP4", &Settings::eth_ip4},
                      {"!IPA", "Use IPA", &Settings::eth_ipa}};

constexpr int kBauds[] = {9600, 19200, 115200};

std::string com_name(int index) { return std::string(com_port_name(index)); }

std::string shown_path(const std::string& p) { return p.empty() ? std::string("Not found") : p; }

// ---- pages ----------------------------------------------------------------------------

GtkWidget* page_observer(const Settings& s) {
  GtkWidget* where = SPack("Observator", "v",
      labelled("Name", entry("!Name       ", s.observer_name, 30, kObserverNameMax)), "1",
      labelled("Longitude", fspin("!Longitude     ", deg(s.observer.lon), -180, 180, 0.001, 3)), "1",
      labelled("Latitude", fspin("!Latitude   ", deg(s.observer.lat), -90, 90, 0.001, 3)), "1",
      Create_Button("!Cities", on_control), "1", NULL);
  GtkWidget* cities = Find_Widget1(where, "!Cities", FALSE);
  if (cities) gtk_button_set_label(GTK_BUTTON(cities), "Cities");
  GtkWidget* elev = SPack("Elevation (degrees)", "v",
      labelled("Only track if reaches ", fspin("!Only track if reaches ", elev_deg(s.elev_detect), -10, 90, 1, 1)), "1",
      labelled("Start tracking at ", fspin("!Start tracking at ", elev_deg(s.elev_horizon), -10, 90, 1, 1)), "1",
      NULL);
  GtkWidget* areas = SPack("Areas shown", "v",
      Create_Check("Radio horizon", on_control, s.radio_horizon), "1",
      Create_Check("Radio horizon observator", on_control, s.radio_horizon_obs), "1",
      Create_Check("Sat visual area", on_control, s.sat_visual_area), "1", NULL);
  GtkWidget* time = SPack("Time", "v", Create_Label("Time used for calc. is UTC."), "1",
      labelled("Offset UTC time (hours)", fspin("!Offset UTC time (hours)", s.hour_offset, -23, 23, 0.25, 2)), "1",
      labelled("Presented time: offset UTC ",
               fspin("!Presented time: offset UTC ", s.localtime_utcoffset, -23, 23, 0.25, 2)), "1",
      NULL);
  return SPack(nullptr, "v", where, "2", elev, "2", areas, "2", time, "2", NULL);
}

GtkWidget* page_rotor(const Settings& s) {
  GtkWidget* mount = SPack("Mount", "v",
      Create_Toggle("Elev-Azim/ X-Y ", on_control, s.rotortype_xy), "1",
      SPack(nullptr, "h", Create_Label("Dish at:"), "2", Create_Toggle("  Y  /  X  ", on_control, s.x_at_disc), "2",
            NULL), "1",
      SPack(nullptr, "h", Create_Label("X=0: "), "2", Create_Toggle("east/west", on_control, s.x_dir_0_west), "2",
            Create_Label("Y=0: "), "2", Create_Toggle("north/south", on_control, s.y_dir_0_south), "2", NULL), "1",
      Create_Label("Prevent high rotation speed azimut:"), "1",
      Create_Toggle("No pass flip/Do Flip if:", on_control, s.highpass_flip), "1",
      fspin("max. elev pass >", elev_deg(s.passflip_if_maxelev), 80, 90, 1, 1), "1",
      fspin("Interpolate during elev >=", elev_deg(s.passflip_start_elev), 60, 90, 1, 1), "1", NULL);
  GtkWidget* firmware = SPack("Rotor firmware", "v", Create_Label("Connection must be 'Open'.\nSee main window:\n"),
                              "1", Create_Button("HW settings", on_control), "1", NULL);
  GtkWidget* speeds = SPack("Only for 'Save track selected' (Predict).", "v",
      SPack("rotor speed limits (0=unlimited)", "v",
            SPack("AX rotor speeds (deg/sec)", "h",
                  labelled("min.", fspin("!AX speed min.", s.ax_minspeed, 0, 50, 0.1, 1)), "1",
                  labelled("max.", fspin("!AX speed max.", s.ax_maxspeed, 0, 50, 0.1, 1)), "1", NULL), "1",
            SPack("EY rotor speeds (deg/sec)", "h",
                  labelled("min.", fspin("!EY speed min.", s.ey_minspeed, 0, 50, 0.1, 1)), "1",
                  labelled("max.", fspin("!EY speed max.", s.ey_maxspeed, 0, 50, 0.1, 1)), "1", NULL), "1",
            NULL), "1", NULL);
  const int d2s = s.diseqc_deg2step > 0 ? s.diseqc_deg2step : 16;
  GtkWidget* diseqc = SPack("DiSEqC config", "v",
      ispin("deg2step", s.diseqc_deg2step, 8, 16), "1",
      SPack(nullptr, "h", labelled("Limit", ispin("!Limit", s.diseqc_limit, 0, 65535)), "1",
            labelled("Limit deg.", ispin("!Limit deg", s.diseqc_limit / d2s, 0, 91)), "1", NULL), "1",
      Create_Button("Set lim HH390", on_control), "1",
      SPack(nullptr, "h", Create_Check("Flip X", on_control, s.flip_x), "1",
            Create_Check("Flip Y", on_control, s.flip_y), "1", NULL), "1", NULL);
  GtkWidget* storm = SPack("Storm position", "v",
      SPack(nullptr, "h", labelled("X pos:", fspin("!X pos:", s.stormpos_x, 0, 180, 1, 1)), "1",
            labelled("Y pos:", fspin("!Y pos:", s.stormpos_y, 0, 180, 1, 1)), "1", NULL), "1",
      SPack(nullptr, "h", labelled("Wait X:", ispin("!Wait X:", s.storm_wait_x, 0, 120)), "1",
            labelled("Wait Y:", ispin("!Wait Y:", s.storm_wait_y, 0, 120)), "1", NULL), "1",
      SPack(nullptr, "h", labelled("E pos:", fspin("!E pos:", s.stormpos_elev, -30, 180, 1, 1)), "1",
            labelled("A pos:", fspin("!A pos:", s.stormpos_azim, 0, 180, 1, 1)), "1", NULL), "1", NULL);
  GtkWidget* offset = SPack("Offset", "v",
      SPack(nullptr, "h", labelled("X", fspin("!Offset X", s.offset_x, -30, 30, 0.1, 1)), "1",
            labelled("Y", fspin("!Offset Y", s.offset_y, -30, 30, 0.1, 1)), "1", NULL), "1",
      SPack(nullptr, "h", labelled("Elev", fspin("!Offset Elev", s.offset_elev, -30, 30, 0.1, 1)), "1",
            labelled("Azim", fspin("!Offset Azim", s.offset_azim, -30, 30, 0.1, 1)), "1", NULL), "1", NULL);
  GtkWidget* delay = SPack("Compensate rotor delay", "v",
                           fspin("Offset UTC time (secs)", s.sec_offset, -60, 60, 0.1, 1), "1", NULL);
  GtkWidget* left = SPack(nullptr, "v", mount, "2", firmware, "2", speeds, "2", NULL);
  GtkWidget* right = SPack(nullptr, "v", diseqc, "2", storm, "2", offset, "2", delay, "2", NULL);
  return SPack(nullptr, "h", left, "2", right, "2", NULL);
}

GtkWidget* page_files(const Settings& s, const AppState& app, bool ext_pos_use) {
  GtkWidget* slots = SPack("Kepler files", "v", NULL);
  GtkWidget* box = Find_Widget1(slots, "GTK_BOX", FALSE);
  for (int i = 0; i < 4; ++i) {
    const KeplerFileSlot& k = s.kepler_slots[static_cast<std::size_t>(i)];
    gtk_box_pack_start(GTK_BOX(box),
                       Pack(nullptr, 'h', Create_Check(kSlots[i].ena, on_control, k.use), 1,
                            entry(kSlots[i].name, k.name, 15, kPathCap - 1), 1, display(kSlots[i].path, "", 40), -1,
                            NULL),
                       FALSE, FALSE, 1);
  }
  gtk_widget_show_all(slots);
  GtkWidget* others = SPack("Other files", "v",
      Pack(nullptr, 'h', Create_Check("!enaext", on_control, ext_pos_use), 1, Create_Label("Ext.pos"), 1,
           entry("!Ext.pos    ", s.sat_posfile, 15, kPathCap - 1), 1, display("!fnpext", "", 40), -1, NULL), "1",
      Pack(nullptr, 'h', Create_Label("Map file"), 1, entry("!Map file   ", s.map_file, 15, kPathCap - 1), 1,
           display("!fnmaps", "", 40), -1, NULL), "1",
      Pack(nullptr, 'h', Create_Label("Locations"), 1, entry("!Locations  ", s.places_file, 15, kPathCap - 1), 1,
           display("!fnlocs", "", 40), -1, NULL), "1",
      NULL);
  const char* tool = app.download_tool == DL_CURL ? "curl" : app.download_tool == DL_WGET ? "wget" : "???";
  GtkWidget* program = app.download_tool == DL_NONE
                           ? SPack("Program", "h", display("!xx", tool, 10), "1",
                                   Create_Label("Can't find/run %s or %s", "curl", "wget"), "1", NULL)
                           : SPack("Program", "h", display("!xx", tool, 10), "1", NULL);
  GtkWidget* aging = SPack("Aging", "h", ispin("Days:", s.nor_elem_max_age, 1, 30), "1", NULL);
  GtkWidget* search = SPack("Search locations", "v",
      display("1. Current location .....", app.dirs.current, 40), "1",
      display("2. Program location ...", app.dirs.program, 40), "1",
      display("3. Home location ........", app.dirs.home, 40), "1",
      Create_Button("Search", on_control), "1", NULL);
  return SPack(nullptr, "v", slots, "2", others, "2", SPack(nullptr, "h", program, "1", aging, "1", NULL), "2",
               search, "2", NULL);
}

GtkWidget* page_run(const Settings& s, const AppState& app) {
  GtkWidget* start = SPack("Start", "v", Create_Check("Run at program start", on_control, s.run_at_start), "1",
                           Create_Check("send also if under horizon\n(setting not saved)", on_control,
                                        app.output_always != 0), "1", NULL);
  GtkWidget* calc = SPack("Calculations", "h", fspin("Interval [sec]", s.rep_time, 0.1, 100, 0.1, 1), "1", NULL);
  GtkWidget* look = SPack("Look ahead", "h", Create_Check("Enable", on_control, s.ena_lookahead), "1",
                          fspin("Max. degrees", s.look_ahead, 0, 5, 0.01, 2), "1", NULL);
  GtkWidget* output = SPack("Rotor control to output:", "v",
      Create_Check("Enable at program start", on_control, s.output_pos), "1",
      Create_Check("Use external progs", on_control, s.ext_progs), "1",
      Create_Radio("None of below", TRUE, on_control), "1",
      Create_Radio("Use serial/COM", FALSE, on_control), "1",
      Create_Radio("Use ethernet", FALSE, on_control), "1",
      Create_Radio("Use remote SGP4-calc.", FALSE, on_control), "1",
      Create_Radio("Use rotctld", FALSE, on_control), "1", NULL);
  GtkWidget* freq = SPack("Receiver freq.: (just shown in predict window)", "h",
                          Create_Toggle("L Freq/H Freq", on_control, s.freq_high), "1", NULL);
  return SPack(nullptr, "v", start, "2", calc, "2", look, "2", output, "2", freq, "2", NULL);
}

GtkWidget* page_link(const Settings& s) {
  int baud = -1;
  for (int i = 0; i < 3; ++i)
    if (kBauds[i] == s.baudrate) baud = i;
  GtkWidget* uart = SPack("UART", "v",
      SPack(nullptr, "h", Create_Label("UART portnr"), "1", ispin("!UART portnr  ", s.portnr + 1, 1, 16), "1",
            display("!portname", com_name(s.portnr < 0 ? 0 : s.portnr), 12), "1", NULL), "1",
      Create_Optionmenu("UART baudrate", on_option, baud, "9600", "19200", "115200", NULL), "1",
      SPack(nullptr, "h", Create_Label("parity,stop: fixed"), "1", Create_Label("parity=N,stop=1"), "1", NULL), "1",
      NULL);
  GtkWidget* eth = SPack("Ethernet", "v",
      SPack(nullptr, "h", Create_Label("Used IP"), "1", entry("!IP", s.eth_ip, 20, kHostTextMax), "1",
            Create_Label("Port"), "1", entry("!Port", s.eth_port, 6, kHostTextMax), "1", NULL), "1", NULL);
  for (const IpIds& ip : kIps)
    gtk_box_pack_start(GTK_BOX(Find_Widget1(eth, "GTK_BOX", FALSE)),
                       Pack(nullptr, 'h', entry(ip.entry, s.*ip.field, 20, kHostTextMax), 1,
                            Create_Button(ip.button, on_control), 1, NULL),
                       FALSE, FALSE, 1);
  GtkWidget* rotctld = SPack("rotctld", "h", Create_Label("Host"), "1",
                             entry("!Rotctld IP", s.rotctld_ip, 20, kHostTextMax), "1", Create_Label("Port"), "1",
                             entry("!Rotctld port", s.rotctld_port, 6, kHostTextMax), "1", NULL);
  GtkWidget* cmd = SPack("Command formatting UART, Ethernet", "v",
                         entry("!Command format", s.poscmd, 30, kPoscmdCap - 1), "1", NULL);
  GtkWidget* examples = SPack("Generate UART command format examples", "v",
      SPack(nullptr, "h", Create_Label("2 numbers:"), "1", Create_Button("2 integers", on_control), "1",
            Create_Button("2 floats", on_control), "1", Create_Label("azim+elev or x+y"), "1", NULL), "1",
      SPack(nullptr, "h", Create_Label("3 numbers:"), "1", Create_Button("3 integers", on_control), "1",
            Create_Button("1 integer, 2 floats", on_control), "1", Create_Label("e/w pass + azim+elev"), "1", NULL),
      "1", NULL);
  gtk_widget_show_all(eth);
  return SPack(nullptr, "v", uart, "2", eth, "2", rotctld, "2", cmd, "2", examples, "2", NULL);
}

constexpr const char* kArgsHelp =
    "  Arguments for ext. program and 'save track selected':\n"
    "  %n  satellite name          %T  time yyyy-mm-dd hh:mm:ss\n"
    "  %t  seconds of the day      %D  range (km)\n"
    "  %b  longitude sub-sat. pnt  %h  latitude sub-sat. pnt\n"
    "  %e  elevation               %a  azimuth\n"
    "  %x  90 - X angle            %y  90 - Y angle\n"
    "  %V  range rate (km/h)       %F  Doppler (ppm)\n"
    "  An ext. program gets %n already quoted: write it bare, never inside quotes\n"
    "  of your own (\"%n\" would let a satellite name end your quotes).\n";
constexpr const char* kTrackHelp =
    "  Only for 'save track selected':\n"
    "  %ed %ad %xd %yd  change since the previous sample\n"
    "  %ee %ae  elevation, azimuth after the rotor speed limit\n"
    "  %E  high-pass pointing error   %v  azimuth error   %f  speed error\n"
    "  Numbers take a printf width and precision: %.2e, %6.1a\n";

GtkWidget* help_text(const char* id, const char* text) {
  GtkWidget* t = Create_Text(id, FALSE, "Monospace 9");
  Add_Text(t, 0, "%s", text);
  gtk_widget_set_size_request(t, -1, 120);
  return t;
}

GtkWidget* page_progs(const Settings& s) {
  GtkWidget* cmds = SPack("Commands: program name + arguments", "v", NULL);
  GtkWidget* box = Find_Widget1(cmds, "GTK_BOX", FALSE);
  for (const ProgIds& p : kProgs) {
    std::string label(p.id + 1);
    gtk_box_pack_start(GTK_BOX(box), labelled(label.c_str(), entry(p.id, s.*p.field, 30, kCommandCap - 1)), FALSE,
                       FALSE, 1);
  }
  gtk_widget_show_all(cmds);
  GtkWidget* track = SPack("Format for 'save track selected' (see Predict):", "v",
                           labelled("Format track  ", entry("!Format track  ", s.frmt_track, 60, kCommandCap - 1)),
                           "1", NULL);
  return SPack(nullptr, "v", cmds, "2", track, "2", help_text("!args help", kArgsHelp), "ef2",
               help_text("!track help", kTrackHelp), "ef2", NULL);
}

GtkWidget* page_colours(Settings& s) {
  GtkWidget* sel = SPack("Selected satellite", "v", colour_button(s, "!Satpos", "Satpos"), "1",
                         colour_button(s, "!Area", "Area"), "1", colour_button(s, "!Track", "Track"), "1",
                         colour_button(s, "!Scanline", "Scanline"), "1", colour_button(s, "!extSatpos", "extSatpos"),
                         "1", NULL);
  GtkWidget* other = SPack("Other satellites", "v", colour_button(s, "!uSatpos", "uSatpos"), "1",
                           colour_button(s, "!uArea", "uArea"), "1", colour_button(s, "!uScanline", "uScanline"), "1",
                           NULL);
  GtkWidget* map = SPack("Map", "v", colour_button(s, "!Refpos", "Refpos"), "1",
                         colour_button(s, "!Radiohor", "Radiohor"), "1",
                         colour_button(s, "!Radiohor_obs", "Radiohor_obs"), "1",
                         colour_button(s, "!Raster", "Raster"), "1", colour_button(s, "!Number", "Number"), "1",
                         Create_Button("Reset to default", on_control), "1", NULL);
  GtkWidget* shade = SPack("Night", "h", Create_Check("Sun shadow", on_control, s.sunshadow), "1",
                           fspin("Shadow fact", s.shadow_fact, 0.1, 1, 0.1, 1), "1", NULL);
  GtkWidget* sizes = SPack("Windows", "v", fspin("Size map", s.map_size, 1, 4, 0.1, 1), "1",
                           ispin("Size compass", s.compass_size, 100, 600), "1",
                           Create_Optionmenu("Button position", on_option, s.buttonsatsel_bottom ? 1 : 0, "Right",
                                             "Bottom", NULL), "1",
                           Create_Check("Show rotors & observator surrounding", on_control, s.show_rot_surr), "1",
                           Create_Check("Autoplace Windows", on_control, s.wnd_autoplace), "1", NULL);
  return SPack(nullptr, "h", SPack(nullptr, "v", sel, "2", other, "2", NULL), "2",
               SPack(nullptr, "v", map, "2", shade, "2", sizes, "2", NULL), "2", NULL);
}

// ---- behaviour --------------------------------------------------------------------------

void show_mount(GtkWidget* wnd, const Settings& s) {
  const bool xy = s.rotortype_xy;
  for (const char* id : {"Dish at:", "  Y  /  X  ", "east/west", "north/south", "X=0: ", "Y=0: "})
    Show_Button(wnd, id, xy);
  for (const char* id : {"Prevent high rotation speed azimut:", "No pass flip/Do Flip if:", "max. elev pass >",
                         "Interpolate during elev >="})
    Show_Button(wnd, id, !xy);
  for (const char* id : {"!X pos:", "!Y pos:", "!Wait X:", "!Wait Y:", "!Offset X", "!Offset Y", "DiSEqC config"})
    Sense_Button(wnd, id, xy);
  for (const char* id : {"!E pos:", "!A pos:", "!Offset Elev", "!Offset Azim"}) Sense_Button(wnd, id, !xy);
  Sense_Button(wnd, "max. elev pass >", s.highpass_flip);
  Sense_Button(wnd, "Interpolate during elev >=", s.highpass_flip);
}

// The resolved paths of every data file, or "Not found".
void search_files(GtkWidget* wnd, PrefsDialogHost& h) {
  const Settings& s = h.settings;
  for (int i = 0; i < 4; ++i)
    Set_Entry1(wnd, kSlots[i].path,
               shown_path(resolve_data_file(s.kepler_slots[static_cast<std::size_t>(i)].name, h.app.dirs)).c_str());
  Set_Entry1(wnd, "!fnpext", shown_path(resolve_data_file(s.sat_posfile, h.app.dirs)).c_str());
  Set_Entry1(wnd, "!fnmaps", shown_path(resolve_data_file(s.map_file, h.app.dirs)).c_str());
  Set_Entry1(wnd, "!fnlocs", shown_path(resolve_data_file(s.places_file, h.app.dirs)).c_str());
}

void set_radio_from_settings(GtkWidget* wnd, const Settings& s) {
  const char* on = s.calc_remote ? "Use remote SGP4-calc."
                   : s.serial    ? "Use serial/COM"
                   : s.ethernet  ? "Use ethernet"
                   : s.rotctld   ? "Use rotctld"
                                 : "None of below";
  Set_Button(wnd, on, TRUE);
}

// The link choices, read from the radio group as a whole (the handlers of the button
// switched off and the one switched on run in either order).
void link_choice(GtkWidget* wnd, PrefsDialogHost& h, const char* id) {
  Settings& s = h.settings;
  const bool serial = Get_Button(wnd, "Use serial/COM");
  const bool eth = Get_Button(wnd, "Use ethernet");
  const bool remote = Get_Button(wnd, "Use remote SGP4-calc.");
  s.serial = serial;
  s.ethernet = eth || remote;
  s.calc_remote = remote;
  s.rotctld = Get_Button(wnd, "Use rotctld") != 0;
  if (!Get_Button(wnd, id)) return;
  // The link type in use changes only when one of these is switched on.
  if (std::strcmp(id, "None of below") != 0) h.link.params = link_params_from_settings(s);
  if (h.show_sat_uploaded) h.show_sat_uploaded(remote);
}

void set_limit_deg(GtkWidget* wnd, const Settings& s) {
  Quiet q(wnd);
  const int d2s = s.diseqc_deg2step > 0 ? s.diseqc_deg2step : 1;
  Set_Adjust(wnd, "!Limit deg", "%d", s.diseqc_limit / d2s);
}

void set_limit(GtkWidget* wnd, Settings& s, int limit) {
  s.diseqc_limit = limit;
  {
    Quiet q(wnd);
    Set_Adjust(wnd, "!Limit", "%d", limit);
  }
  set_limit_deg(wnd, s);
}

std::string entry_text(GtkWidget* control) {
  const char* t = GTK_IS_ENTRY(control) ? gtk_entry_get_text(GTK_ENTRY(control)) : nullptr;
  return t ? t : "";
}

bool is(const char* id, const char* want) { return std::strcmp(id, want) == 0; }

// Handles the controls that are not a plain value: buttons and linked controls.
// Returns true when `id` was one of them.
bool action(GtkWidget* wnd, GtkWidget* control, PrefsDialogHost& h, const char* id) {
  Settings& s = h.settings;
  if (is(id, "!Cities")) {
    if (open_places_window(h, wnd) != 0)
      h.sink.message_box("Error", "Waypoint file '" + s.places_file + "' not found.");
  } else if (is(id, "HW settings")) {
    if (!(h.output_enabled && h.output_enabled()))
      h.sink.message_box("Error", "Open connection!\n(main window, click 'Disabled')");
    else if (h.open_hw_prefs)
      h.open_hw_prefs();
  } else if (is(id, "Search")) {
    search_files(wnd, h);
  } else if (is(id, "Save preferences")) {
    save_preferences(s, h.app.sats, true, h.save_path, h.sink);
  } else if (is(id, "Close")) {
    Close_Window(wnd);
  } else if (is(id, "Set lim HH390")) {
    set_limit(wnd, s, std::min(s.diseqc_deg2step * 91, 1279));
  } else if (is(id, "Reset to default")) {
    for (const ColourKey& c : kColours) {
      const PrefRow* row = find_pref_row(c.key);
      if (!row) continue;
      RgbColor& f = row->colour(s);
      f.red = static_cast<std::uint16_t>((row->def_colour >> 16) & 0xff);
      f.green = static_cast<std::uint16_t>((row->def_colour >> 8) & 0xff);
      f.blue = static_cast<std::uint16_t>(row->def_colour & 0xff);
      GtkWidget* b = Find_Widget(wnd, c.id);
      if (b && GTK_IS_COLOR_BUTTON(b)) {
        const GdkColor g = gdkclr_8216(colour8(f));
        gtk_color_button_set_color(GTK_COLOR_BUTTON(b), &g);
      }
    }
  } else if (is(id, "2 integers") || is(id, "2 floats") || is(id, "3 integers") || is(id, "1 integer, 2 floats")) {
    const char* fmt = is(id, "2 integers") ? "%d,%d"
                      : is(id, "2 floats") ? "%05.1f,%05.1f"
                      : is(id, "3 integers") ? "%d,%d,%d"
                                             : "%d,%05.1f,%05.1f";
    Set_Entry1(wnd, "!Command format", fmt);
  } else if (std::strncmp(id, "Use IP", 6) == 0) {
    for (const IpIds& ip : kIps)
      if (is(id, ip.button)) Set_Entry1(wnd, "!IP", (s.*ip.field).c_str());
  } else if (is(id, "None of below") || is(id, "Use serial/COM") || is(id, "Use ethernet") ||
             is(id, "Use remote SGP4-calc.") || is(id, "Use rotctld")) {
    link_choice(wnd, h, id);
  } else if (GTK_IS_COLOR_BUTTON(control)) {
    RgbColor* f = colour_field(s, id);
    if (!f) return true;
    GdkColor g{};
    gtk_color_button_get_color(GTK_COLOR_BUTTON(control), &g);
    f->red = static_cast<std::uint16_t>(g.red / 257);
    f->green = static_cast<std::uint16_t>(g.green / 257);
    f->blue = static_cast<std::uint16_t>(g.blue / 257);
  } else {
    return false;
  }
  return true;
}

bool toggle_value(GtkWidget* wnd, const char* id, bool& field) {
  field = Get_Button(wnd, id) != 0;
  return true;
}

// Plain values: checks, toggles, spins, entries and option menus.
bool value(GtkWidget* wnd, GtkWidget* control, PrefsDialogHost& h, const char* id) {
  Settings& s = h.settings;
  AppState& app = h.app;
  struct Flag {
    const char* id;
    bool Settings::*field;
  };
  static const Flag kFlags[] = {
      {"Radio horizon", &Settings::radio_horizon},
      {"Radio horizon observator", &Settings::radio_horizon_obs},
      {"Sat visual area", &Settings::sat_visual_area},
      {"  Y  /  X  ", &Settings::x_at_disc},
      {"east/west", &Settings::x_dir_0_west},
      {"north/south", &Settings::y_dir_0_south},
      {"Flip X", &Settings::flip_x},
      {"Flip Y", &Settings::flip_y},
      {"Enable", &Settings::ena_lookahead},
      {"Use external progs", &Settings::ext_progs},
      {"L Freq/H Freq", &Settings::freq_high},
      {"Sun shadow", &Settings::sunshadow},
      {"Show rotors & observator surrounding", &Settings::show_rot_surr},
      {"Autoplace Windows", &Settings::wnd_autoplace},
  };
  for (const Flag& f : kFlags)
    if (is(id, f.id)) return toggle_value(wnd, id, s.*f.field);
  for (int i = 0; i < 4; ++i) {
    KeplerFileSlot& k = s.kepler_slots[static_cast<std::size_t>(i)];
    if (is(id, kSlots[i].ena)) return toggle_value(wnd, id, k.use);
    if (is(id, kSlots[i].name)) {
      k.name = cut_to_capacity(entry_text(control), kPathCap);
      return true;
    }
  }
  if (is(id, "!enaext")) return toggle_value(wnd, id, h.ext_pos_use);
  if (is(id, "Elev-Azim/ X-Y ")) {
    toggle_value(wnd, id, s.rotortype_xy);
    show_mount(wnd, s);
    return true;
  }
  if (is(id, "No pass flip/Do Flip if:")) {
    toggle_value(wnd, id, s.highpass_flip);
    show_mount(wnd, s);
    return true;
  }
  if (is(id, "Run at program start")) {
    toggle_value(wnd, id, s.run_at_start);
    app.run_at_start = s.run_at_start;
    return true;
  }
  if (is(id, "send also if under horizon\n(setting not saved)")) {
    app.output_always = Get_Button(wnd, id) ? 1 : 0;
    return true;
  }
  if (is(id, "Enable at program start")) {
    toggle_value(wnd, id, s.output_pos);
    app.output_on = s.output_pos ? 1 : 0;
    return true;
  }
  if (is(id, "UART baudrate")) {
    const int i = Get_Optionsmenu(wnd, id);
    if (i >= 0 && i < 3) {
      s.baudrate = kBauds[i];
      h.link.params.serial_baud = s.baudrate;
    }
    return true;
  }
  if (is(id, "Button position")) {
    s.buttonsatsel_bottom = Get_Optionsmenu(wnd, id) == 1;
    return true;
  }
  // Entries.
  struct Text {
    const char* id;
    std::string Settings::*field;
    std::size_t cap;
  };
  static const Text kTexts[] = {
      {"!Name       ", &Settings::observer_name, kObserverNameMax + 1},
      {"!Ext.pos    ", &Settings::sat_posfile, kPathCap},
      {"!Map file   ", &Settings::map_file, kPathCap},
      {"!Locations  ", &Settings::places_file, kPathCap},
      {"!IP", &Settings::eth_ip, kHostCap},
      {"!IP1", &Settings::eth_ip1, kHostCap},
      {"!IP2", &Settings::eth_ip2, kHostCap},
      {"!IP3", &Settings::eth_ip3, kHostCap},
      {"!IP4", &Settings::eth_ip4, kHostCap},
      {"!IPA", &Settings::eth_ipa, kHostCap},
      {"!Rotctld IP", &Settings::rotctld_ip, kHostCap},
      {"!Command format", &Settings::poscmd, kPoscmdCap},
      {"!Run always          ", &Settings::prog_track, kCommandCap},
      {"!Run 1x at sat. up   ", &Settings::prog_up, kCommandCap},
      {"!Run 1x at sat. down ", &Settings::prog_down, kCommandCap},
      {"!Run during sat. up  ", &Settings::prog_trackup, kCommandCap},
      {"!Format track  ", &Settings::frmt_track, kCommandCap},
  };
  for (const Text& t : kTexts)
    if (is(id, t.id)) {
      s.*t.field = cut_to_capacity(entry_text(control), t.cap);
      if (is(id, "!IP")) h.link.params.tcp_host = s.eth_ip;
      if (is(id, "!Rotctld IP")) h.link.params.rotctld_host = s.rotctld_ip;
      return true;
    }
  if (is(id, "!Port") || is(id, "!Rotctld port")) {
    // A port the file could not take back is not stored: the setting keeps the last
    // good one (empty is allowed: no port chosen).
    const std::string t = entry_text(control);
    const auto n = parse_long(t);
    if (t.empty() || (n && *n >= 1 && *n <= 65535)) {
      const std::int32_t port = n ? static_cast<std::int32_t>(*n) : 0;
      if (is(id, "!Port")) {
        s.eth_port = t;
        h.link.params.tcp_port = port;
      } else {
        s.rotctld_port = t;
        h.link.params.rotctld_port = port;
      }
    }
    return true;
  }

  // Spins.
  if (!qwid_get_adjustment(control)) return false;
  const double v = Get_Adjustc(control);
  struct Real {
    const char* id;
    float Settings::*field;
  };
  static const Real kReals[] = {
      {"!AX speed min.", &Settings::ax_minspeed}, {"!AX speed max.", &Settings::ax_maxspeed},
      {"!EY speed min.", &Settings::ey_minspeed}, {"!EY speed max.", &Settings::ey_maxspeed},
      {"!X pos:", &Settings::stormpos_x},         {"!Y pos:", &Settings::stormpos_y},
      {"!E pos:", &Settings::stormpos_elev},      {"!A pos:", &Settings::stormpos_azim},
      {"!Offset X", &Settings::offset_x},         {"!Offset Y", &Settings::offset_y},
      {"!Offset Elev", &Settings::offset_elev},   {"!Offset Azim", &Settings::offset_azim},
      {"Offset UTC time (secs)", &Settings::sec_offset},
      {"Max. degrees", &Settings::look_ahead},    {"Shadow fact", &Settings::shadow_fact},
      {"Size map", &Settings::map_size},
      {"!Presented time: offset UTC ", &Settings::localtime_utcoffset},
  };
  for (const Real& r : kReals)
    if (is(id, r.id)) {
      s.*r.field = static_cast<float>(v);
      return true;
    }
  struct Int {
    const char* id;
    std::int32_t Settings::*field;
  };
  static const Int kInts[] = {{"!Wait X:", &Settings::storm_wait_x},
                              {"!Wait Y:", &Settings::storm_wait_y},
                              {"Days:", &Settings::nor_elem_max_age},
                              {"Size compass", &Settings::compass_size}};
  for (const Int& n : kInts)
    if (is(id, n.id)) {
      s.*n.field = static_cast<std::int32_t>(std::lround(v));
      return true;
    }
  if (is(id, "!Longitude     ")) s.observer.lon = rad(v);
  else if (is(id, "!Latitude   ")) s.observer.lat = rad(v);
  else if (is(id, "!Only track if reaches ")) s.elev_detect = elev_rad(v);
  else if (is(id, "!Start tracking at ")) s.elev_horizon = elev_rad(v);
  else if (is(id, "max. elev pass >")) s.passflip_if_maxelev = elev_rad(v);
  else if (is(id, "Interpolate during elev >=")) s.passflip_start_elev = elev_rad(v);
  else if (is(id, "!Offset UTC time (hours)")) {
    // Clock offsets are whole quarter hours: a typed value is cut toward zero.
    const double q = std::trunc(v * 4.0) / 4.0;
    s.hour_offset = static_cast<float>(q);
    if (q != v) Set_Adjustc(control, "%f", q);
  } else if (is(id, "Interval [sec]")) {
    s.rep_time = static_cast<float>(v);
    app.rep_time = s.rep_time;
  } else if (is(id, "!UART portnr  ")) {
    s.portnr = static_cast<std::int32_t>(std::lround(v)) - 1;
    h.link.params.serial_index = s.portnr;
    Set_Entry1(wnd, "!portname", com_name(s.portnr).c_str());
  } else if (is(id, "deg2step")) {
    s.diseqc_deg2step = static_cast<std::int32_t>(std::lround(v));
    set_limit_deg(wnd, s);
  } else if (is(id, "!Limit")) {
    s.diseqc_limit = static_cast<std::int32_t>(std::lround(v));
    set_limit_deg(wnd, s);
  } else if (is(id, "!Limit deg")) {
    set_limit(wnd, s, static_cast<std::int32_t>(std::lround(v)) * s.diseqc_deg2step);
  } else {
    return false;
  }
  return true;
}

}  // namespace

void prefs_changed(GtkWidget* control, const char* id) {
  if (!control || !id) return;
  GtkWidget* wnd = Find_Parent_Window(control);
  PrefsDialogHost* h = host_of(control);
  if (!wnd || !h || quiet(wnd)) return;
  if (GTK_IS_TOGGLE_BUTTON(control)) Update_Togglelabel(control);
  if (!action(wnd, control, *h, id) && !value(wnd, control, *h, id)) return;
  if (is(id, "Close")) return;  // the window is gone
  if (h->settings_changed) h->settings_changed();
}

GtkWidget* prefs_dialog(PrefsDialogHost& host) {
  if (GtkWidget* open = host.parent ? Find_Window(host.parent, kTitle) : nullptr) {
    gtk_window_present(GTK_WINDOW(open));
    return open;
  }
  Settings& s = host.settings;
  GtkWidget* wnd = Create_Window(host.parent, 0, 0, kTitle, nullptr);
  g_object_set_data(G_OBJECT(wnd), kHostKey, &host);
  Quiet building(wnd);

  const std::string local = is_regular_file(std::string(kPrefFileName)) ? std::string(kPrefFileName) : "Not found.";
  GtkWidget* file = SPack("Preference file", "v", display("Local preference file", local, 40), "1",
                          display("Used preference file", host.app.pref_path.empty() ? "Not found" : host.app.pref_path,
                                  40), "1", NULL);
  GtkWidget* nb = Create_Notebook(nullptr, GTK_POS_TOP, "Observator", page_observer(s), "Rotorconfig", page_rotor(s),
                                  "Files", page_files(s, host.app, host.ext_pos_use), "Run options", page_run(s, host.app),
                                  "UART/Ethernet", page_link(s), "Ext programs", page_progs(s),
                                  "Colours, windows etc.", page_colours(s), NULL);
  GtkWidget* buttons = SPack(nullptr, "h", Create_Button("Save preferences", on_control), "1",
                             Create_Button("Close", on_close), "E1", NULL);
  gtk_container_add(GTK_CONTAINER(wnd), SPack(nullptr, "v", file, "2", nb, "ef2", buttons, "2", NULL));
  gtk_widget_show_all(wnd);
  set_radio_from_settings(wnd, s);
  show_mount(wnd, s);
  search_files(wnd, host);
  return wnd;
}
