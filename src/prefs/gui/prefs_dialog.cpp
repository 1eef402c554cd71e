// The preferences dialog. Controls are built from the settings and found again by
// identifier; one handler, prefs_changed, writes each control's setting. The dialog's
// record lives on the window as object data, so the handler needs no global.
#include "prefs/gui/prefs_dialog.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orbit/sgp4.h"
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

namespace tarvex::gui {

namespace {

// kTitle is both the window's title and what prefs_dialog searches for to reuse a dialog already
// open; kRecordKey names the PrefsDialogRecord stored on the window.
constexpr const char* kTitle = "Preferences";
constexpr const char* kRecordKey = "prefs_record";
// Set while the dialog writes its own controls: their handlers then leave the settings
// alone (building, and keeping "!Limit" and "!Limit deg" in step).
constexpr const char* kQuietKey = "prefs_quiet";

// Where a control offers less than its row: the name entry is shorter than the key
// allows, and the serial ports offered are COM1..COM16.
constexpr std::size_t kObserverNameMax = 90;
// Passed to ispin for "!UART portnr  " in place of the row's own range.
constexpr NumberRange kPortsOffered{1, 16};
// The host and port entries take one character less than kHostCap, so store's cap of max length +
// 1 comes back to kHostCap.
constexpr std::size_t kHostTextMax = kHostCap - 1;

// What the dialog works on, on the window and freed with it.
struct PrefsDialogRecord {
  // All references are taken once from the run and the port; the record is made per dialog and
  // deleted with the window by drop_record.
  PrefsDialogRecord(Run& r, MainWindowPort& p)
      : run(r), port(p), app(r.app()), settings(r.settings()), link(r.link), sink(p.sink()) {}
  Run& run;
  MainWindowPort& port;
  AppState& app;
  Settings& settings;
  // A link type switched on here is the one the next open uses.
  LineLink& link;
  UiSink& sink;
};

// Null when the widget has no parent window or that window carries no record, as in any window
// other than this dialog.
PrefsDialogRecord* record_of(GtkWidget* any) {
  GtkWidget* wnd = Find_Parent_Window(any);
  return wnd ? static_cast<PrefsDialogRecord*>(g_object_get_data(G_OBJECT(wnd), kRecordKey)) : nullptr;
}

// The destroy function given with the record in prefs_dialog.
void drop_record(gpointer p) { delete static_cast<PrefsDialogRecord*>(p); }

// Any non-null value counts as quiet; Quiet stores the window pointer itself as the marker.
bool quiet(GtkWidget* wnd) { return g_object_get_data(G_OBJECT(wnd), kQuietKey) != nullptr; }

// Scoped guard for kQuietKey: the constructor sets the marker, the destructor clears it only if it
// was not set before, so a nested guard (set_limit inside the building guard of prefs_dialog, or
// set_limit_deg inside set_limit) leaves the outer one's marker in place.
class Quiet {
 public:
  explicit Quiet(GtkWidget* wnd) : wnd_(wnd), was_(quiet(wnd)) { g_object_set_data(G_OBJECT(wnd), kQuietKey, wnd); }
  ~Quiet() {
    if (!was_) g_object_set_data(G_OBJECT(wnd_), kQuietKey, nullptr);
  }
  // A copy would clear the marker a second time when it is destroyed.
  Quiet(const Quiet&) = delete;
  Quiet& operator=(const Quiet&) = delete;

 private:
  GtkWidget* wnd_;
  bool was_;
};

// ---- the controls and their rows of the settings table -----------------------------------

// How a control holds its row's value.
enum class Shows {
  Button,        // a check or toggle button: a flag
  Spin,          // a number in file units (degrees, 1-based)
  // Example: a typed 1.3 is stored as 1.25 and -1.3 as -1.25; the spin is then set to the cut
  // value.
  QuarterHours,  // a spin whose typed value is cut to whole quarter hours, toward zero
  Entry,         // text
  Menu,          // an option menu: an option's word by its place, or one of kBauds
  Colour,        // a colour button
};

// One control bound to one settings row: id is the widget's identifier and the callback data,
// matched by strcmp in find_control; key names the row in the settings table.
struct PrefControl {
  const char* id;
  std::string_view key;
  Shows shows;
};

// The baud menu lists these in this order, so option index i stores kBauds[i], and page_link finds
// the index of the stored rate the same way.
constexpr int kBauds[] = {9600, 19200, 115200};

// "Localtime_UTCOffset: auto" in the dialog.
constexpr const char* kSystemZone = "Presented time: the system's zone, with daylight saving";

// Every control that holds a setting of the file. The link radio buttons are not here:
// they set four keys as a group (link_choice).
constexpr PrefControl kControls[] = {
    {"!Name       ", "Observer_Name", Shows::Entry},
    {"!Longitude     ", "Observer_Lon", Shows::Spin},
    {"!Latitude   ", "Observer_Lat", Shows::Spin},
    {"!Only track if reaches ", "Elev_detect", Shows::Spin},
    {"!Start tracking at ", "Elev_horizon", Shows::Spin},
    {"Radio horizon", "Radio_horizon", Shows::Button},
    {"Radio horizon observator", "Radio_horizon_obs", Shows::Button},
    {"Sat visual area", "Sat_visual_area", Shows::Button},
    {"!Offset UTC time (hours)", "Hour_Offset", Shows::QuarterHours},
    {"!Presented time: offset UTC ", "Localtime_UTCOffset", Shows::Spin},
    {"Deep-space terms (periods of 225 min or more)", "Deep_space", Shows::Button},

    {"Elev-Azim/ X-Y ", "Rotortype", Shows::Button},
    {"  Y  /  X  ", "X_at_Disc", Shows::Button},
    {"east/west", "X_Dir_0", Shows::Button},
    {"north/south", "Y_Dir_0", Shows::Button},
    {"No pass flip/Do Flip if:", "Highpass_flip", Shows::Button},
    {"max. elev pass >", "Passflip_if_maxelev", Shows::Spin},
    {"Interpolate during elev >=", "Passflip_start_elev", Shows::Spin},
    {"!AX speed min.", "AX_minspeed", Shows::Spin},
    {"!AX speed max.", "AX_maxspeed", Shows::Spin},
    {"!EY speed min.", "EY_minspeed", Shows::Spin},
    {"!EY speed max.", "EY_maxspeed", Shows::Spin},
    {"deg2step", "DiSEqC_Deg2step", Shows::Spin},
    {"!Limit", "DiSEqC_Limit", Shows::Spin},
    {"Flip X", "Flip_X", Shows::Button},
    {"Flip Y", "Flip_Y", Shows::Button},
    {"!X pos:", "Stormpos_x", Shows::Spin},
    {"!Y pos:", "Stormpos_y", Shows::Spin},
    {"!Wait X:", "Storm_wait_x", Shows::Spin},
    {"!Wait Y:", "Storm_wait_y", Shows::Spin},
    {"!E pos:", "Stormpos_elev", Shows::Spin},
    {"!A pos:", "Stormpos_azim", Shows::Spin},
    {"!Offset X", "Offset_x", Shows::Spin},
    {"!Offset Y", "Offset_y", Shows::Spin},
    {"!Offset Elev", "Offset_elev", Shows::Spin},
    {"!Offset Azim", "Offset_azim", Shows::Spin},
    {"Offset UTC time (secs)", "Sec_Offset", Shows::Spin},

    {"!ena0", "use_Norad_file", Shows::Button},
    {"!ena1", "use_Norad_file1", Shows::Button},
    {"!ena2", "use_Norad_file2", Shows::Button},
    {"!ena3", "use_Norad_file3", Shows::Button},
    {"!Kepler file", "Norad_file", Shows::Entry},
    {"!Kepler file1", "Norad_file1", Shows::Entry},
    {"!Kepler file2", "Norad_file2", Shows::Entry},
    {"!Kepler file3", "Norad_file3", Shows::Entry},
    {"!Ext.pos    ", "sat_posfile", Shows::Entry},
    {"!Map file   ", "Map_file", Shows::Entry},
    {"!Locations  ", "Places_file", Shows::Entry},
    {"Days:", "nor_elem.max_age", Shows::Spin},

    {"Run at program start", "Run_at_start", Shows::Button},
    {"Interval [sec]", "Rep_time", Shows::Spin},
    {"Enable", "Ena_lookahead", Shows::Button},
    {"Max. degrees", "Look_ahead", Shows::Spin},
    {"Enable at program start", "Output_pos", Shows::Button},
    {"Use external progs", "Ext_progs", Shows::Button},
    {"L Freq/H Freq", "Freq", Shows::Button},

    {"!UART portnr  ", "Portnr", Shows::Spin},
    {"UART baudrate", "Baudrate", Shows::Menu},
    {"!IP", "Eth_IP", Shows::Entry},
    {"!Port", "Eth_PORT", Shows::Entry},
    {"!IP1", "Eth_IP1", Shows::Entry},
    {"!IP2", "Eth_IP2", Shows::Entry},
    {"!IP3", "Eth_IP3", Shows::Entry},
    {"!IP4", "Eth_IP4", Shows::Entry},
    {"!IPA", "Eth_IPA", Shows::Entry},
    {"!Rotctld IP", "Rotctld_IP", Shows::Entry},
    {"!Rotctld port", "Rotctld_PORT", Shows::Entry},
    {"!Command format", "Poscmd", Shows::Entry},

    {"!Run always          ", "Prog_track", Shows::Entry},
    {"!Run 1x at sat. up   ", "Prog_up", Shows::Entry},
    {"!Run 1x at sat. down ", "Prog_down", Shows::Entry},
    {"!Run during sat. up  ", "Prog_trackup", Shows::Entry},
    {"!Format track  ", "frmt_track", Shows::Entry},

    {"!Satpos", "Clr.sat_mark_sel", Shows::Colour},
    {"!Area", "Clr.sat_area_sel", Shows::Colour},
    {"!Track", "Clr.sat_track_sel", Shows::Colour},
    {"!Scanline", "Clr.sat_scanline_sel", Shows::Colour},
    {"!extSatpos", "Clr.sat_mark_ext", Shows::Colour},
    {"!uSatpos", "Clr.sat_mark_nsel", Shows::Colour},
    {"!uArea", "Clr.sat_area_nsel", Shows::Colour},
    {"!uTrack", "Clr.sat_track_nsel", Shows::Colour},
    {"!uScanline", "Clr.sat_scanline_nsel", Shows::Colour},
    {"!Refpos", "Clr.ref_mark", Shows::Colour},
    {"!Radiohor", "Clr.radio_hor", Shows::Colour},
    {"!Radiohor_obs", "Clr.radio_hor_obs", Shows::Colour},
    {"!Raster", "Clr.raster", Shows::Colour},
    {"!Number", "Clr.number", Shows::Colour},
    {"Sun shadow", "Sunshadow", Shows::Button},
    {"Shadow fact", "Shadow_fact", Shows::Spin},
    {"Size map", "Map_size", Shows::Spin},
    {"Size compass", "Compass_size", Shows::Spin},
    {"Button position", "Buttonsatsel_position", Shows::Menu},
    {"Show rotors & observator surrounding", "show_rot_surr", Shows::Button},
    {"Autoplace Windows", "wnd_autoplace", Shows::Button},
    {"!Minimum move [deg]", "Min_move", Shows::Spin},
    {"Tune the radio through rigctld", "Radio", Shows::Button},
    {"!Radio IP", "Radio_IP", Shows::Entry},
    {"!Radio port", "Radio_PORT", Shows::Entry},
    {"Tuning interval [ms]", "Radio_cycle", Shows::Spin},
    {"Smallest change [Hz]", "Radio_step", Shows::Spin},
    {"Follow the dial", "Radio_follow", Shows::Button},
};

// Linear search by strcmp; the first match wins. Returns null for controls outside the table, such
// as the link radios, "!Limit deg" and "!Serial device", which store then reports as holding no
// setting.
const PrefControl* find_control(const char* id) {
  for (const PrefControl& c : kControls)
    if (std::strcmp(c.id, id) == 0) return &c;
  return nullptr;
}

// The row of control `id`; every id the pages build from a row is in kControls, and
// every key there is in the table.
const PrefRow& row_of(const char* id) {
  const PrefControl* c = find_control(id);
  const PrefRow* row = c ? find_pref_row(c->key) : nullptr;
  // Every caller uses the row at once, so a control without a row stops the program here instead
  // of reading through null.
  if (!row) std::abort();
  return *row;
}

// Both give the row's field in the settings; text_of returns a reference into `s`, not a copy.
bool flag_of(Settings& s, const char* id) { return row_of(id).flag(s); }
const std::string& text_of(Settings& s, const char* id) { return row_of(id).text(s); }

// What a spin shows: the value in file units. A threshold shows the degrees without its
// margin, to the tenth the spin shows (and never "-0.0").
double number_of(Settings& s, const char* id) {
  const PrefRow& row = row_of(id);
  // Integer rows go through pref_to_file too, converting the field's value to the file's units.
  if (row.kind == PrefKind::Integer) return pref_to_file(row, row.integer(s), false);
  const double v = pref_to_file(row, row.real(s), false);
  if (row.unit != PrefUnit::Threshold) return v;
  // Example: 4.96 rounds to 5.0; -0.04 rounds to -0.0, which compares equal to 0 and is returned
  // as 0.0.
  const double d = std::round(v * 10.0) / 10.0;
  return d == 0 ? 0.0 : d;
}

// ---- callbacks: every control ends in prefs_changed ------------------------------------

void on_control(GtkWidget* w, gpointer id) { prefs_changed(w, static_cast<const char*>(id)); }

// Adjustment signals pass the adjustment, not the spin; the spin widget is read from the
// adjustment's QWID_ADJ data so prefs_changed can find its window.
void on_adjust(GtkAdjustment* adj, gpointer id) {
  prefs_changed(static_cast<GtkWidget*>(gtk_object_get_data(GTK_OBJECT(adj), QWID_ADJ)),
                static_cast<const char*>(id));
}

// Same path as on_control, for the colour buttons of colour_button.
void on_colour(GtkWidget* w, gpointer id) { prefs_changed(w, static_cast<const char*>(id)); }

// An option menu calls once per item with the item's text; the menu's own identifier
// is what the handler wants.
void on_option(GtkWidget* combo, gpointer) { prefs_changed(combo, qwid_get_id(combo)); }

// Closes the dialog directly; the record goes with the window through drop_record.
void on_close(GtkWidget* w, gpointer) { Close_Window(w); }

// ---- builders -------------------------------------------------------------------------

// A spin of floats over its row's range: `decimals` shown, stepping `step`.
GtkWidget* fspin(Settings& s, const char* id, double step, int decimals) {
  // For decimals 3 this builds "%5.3f%f%f%f"; the doubled percent signs keep literal "%" in the
  // result.
  const std::string fmt = strprintf("%%5.%df%%f%%f%%f", decimals);
  // The bounds are the row's range and the start value is number_of, so a spin never starts
  // outside what the row accepts.
  const NumberRange r = row_of(id).range;
  return Create_Spin(id, on_adjust, fmt.c_str(), step, number_of(s, id), r.min, r.max);
}

// A whole-number spin with explicit value and bounds; used directly for "!Limit deg", which has no
// row.
GtkWidget* ispin(const char* id, int value, int lo, int hi) {
  return Create_Spin(id, on_adjust, "%5d%d%d", value, lo, hi);
}

// A spin of whole numbers over `range` (its row's unless the control offers less).
GtkWidget* ispin(Settings& s, const char* id, NumberRange range) {
  // The casts truncate toward zero: a stored 3.9 starts the spin at 3.
  return ispin(id, static_cast<int>(number_of(s, id)), static_cast<int>(range.min), static_cast<int>(range.max));
}
// The row's own range, for controls that offer all of it.
GtkWidget* ispin(Settings& s, const char* id) { return ispin(s, id, row_of(id).range); }

// check and toggle start from the row's flag; their changes come back through on_control.
GtkWidget* check(Settings& s, const char* id) { return Create_Check(id, on_control, flag_of(s, id)); }
GtkWidget* toggle(Settings& s, const char* id) { return Create_Toggle(id, on_control, flag_of(s, id)); }

// A control whose identifier shows no label, with a label beside it.
GtkWidget* labelled(const char* label, GtkWidget* control) {
  // The label goes before the control, with 2 pixels of padding each.
  return Pack(nullptr, 'h', Create_Label("%s", label), 2, control, 2, NULL);
}

// An entry of `width` characters taking at most `max_len` (its row's capacity unless
// the control takes less).
GtkWidget* entry(Settings& s, const char* id, int width, std::size_t max_len) {
  // The text goes in as it stands: a command holding "%" is shown, and kept, as typed.
  GtkWidget* unit = Create_Entry_text(id, on_control, text_of(s, id).c_str());
  // Create_Entry_text may return a box around the entry; the entry is looked up by id inside it,
  // and the returned widget is used when none is found.
  GtkWidget* e = Find_Widget1(unit, id, FALSE);
  if (!e) e = unit;
  if (GTK_IS_ENTRY(e)) {
    gtk_entry_set_width_chars(GTK_ENTRY(e), width);
    // max_len 0 sets no limit here; store caps the text at the row's capacity in either case.
    if (max_len) gtk_entry_set_max_length(GTK_ENTRY(e), static_cast<gint>(max_len));
  }
  return unit;
}

// An entry with no handler: its text only informs, edits reach no setting; search_files and the
// port handlers rewrite it with Set_Entry1.
GtkWidget* display(const char* id, const std::string& text, int width) {
  GtkWidget* unit = Create_Entry_text(id, nullptr, text.c_str());
  GtkWidget* e = Find_Widget1(unit, id, FALSE);
  if (!e) e = unit;
  if (GTK_IS_ENTRY(e)) gtk_entry_set_width_chars(GTK_ENTRY(e), width);
  return unit;
}

// Copies the settings' 0..255 channels into a GdkColor unchanged; colour_button hands this to
// Create_Colorsel, while "Reset to default" passes it through gdkclr_8216 before setting a GTK
// colour button.
GdkColor colour8(const RgbColor& c) {
  GdkColor g{};
  g.red = c.red;
  g.green = c.green;
  g.blue = c.blue;
  return g;
}

// The button starts from the row's colour; changes come back through on_colour.
GtkWidget* colour_button(Settings& s, const char* id, const char* label) {
  const GdkColor c = colour8(row_of(id).colour(s));
  return labelled(label, Create_Colorsel(id, &c, on_colour));
}

// For one Kepler slot: the enable check, the file name entry and the display that search_files
// fills with the resolved path. kSlots[i] belongs to s.kepler_slots[i].
struct SlotIds {
  const char *ena, *name, *path;
};
constexpr SlotIds kSlots[4] = {{"!ena0", "!Kepler file", "!fnkeps0"},
                               {"!ena1", "!Kepler file1", "!fnkeps1"},
                               {"!ena2", "!Kepler file2", "!fnkeps2"},
                               {"!ena3", "!Kepler file3", "!fnkeps3"}};

// Command entries of the external programs; page_progs labels each with its id less the first
// character.
constexpr const char* kProgs[] = {"!Run always          ", "!Run 1x at sat. up   ", "!Run 1x at sat. down ",
                                  "!Run during sat. up  "};

// Each "Use IP" button copies the stored text of its entry into "!IP" (see action).
struct IpIds {
  const char *entry, *button;
};
constexpr IpIds kIps[] = {{"!IP1", "Use IP1"}, {"!IP2", "Use IP2"}, {"!IP3", "Use IP3"}, {"!IP4", "Use IP4"},
                          {"!IPA", "Use IPA"}};

// The device the port setting opens, so the user sees which file is meant.
std::string com_name(const Settings& s) { return serial_port_label(s.portnr, s.port_device); }

// An empty result of resolve_data_file is shown as "Not found".
std::string shown_path(const std::string& p) { return p.empty() ? std::string("Not found") : p; }

// ---- pages ----------------------------------------------------------------------------

GtkWidget* page_observer(Settings& s) {
  // The name entry is limited to kObserverNameMax characters, below the row's capacity.
  GtkWidget* where = SPack("Observator", "v",
      labelled("Name", entry(s, "!Name       ", 30, kObserverNameMax)), "1",
      labelled("Longitude", fspin(s, "!Longitude     ", 0.001, 3)), "1",
      labelled("Latitude", fspin(s, "!Latitude   ", 0.001, 3)), "1",
      Create_Button("!Cities", on_control), "1", NULL);
  // The button keeps the id "!Cities" for dispatch in action but shows "Cities".
  GtkWidget* cities = Find_Widget1(where, "!Cities", FALSE);
  if (cities) gtk_button_set_label(GTK_BUTTON(cities), "Cities");
  GtkWidget* elev = SPack("Elevation (degrees)", "v",
      labelled("Only track if reaches ", fspin(s, "!Only track if reaches ", 1, 1)), "1",
      labelled("Start tracking at ", fspin(s, "!Start tracking at ", 1, 1)), "1",
      NULL);
  GtkWidget* areas = SPack("Areas shown", "v",
      check(s, "Radio horizon"), "1", check(s, "Radio horizon observator"), "1", check(s, "Sat visual area"), "1",
      NULL);
  // The two offsets step by quarter hours; the first is stored cut to whole quarters
  // (Shows::QuarterHours).
  GtkWidget* time = SPack("Time", "v", Create_Label("Time used for calc. is UTC."), "1",
      labelled("Offset UTC time (hours)", fspin(s, "!Offset UTC time (hours)", 0.25, 2)), "1",
      labelled("Presented time: offset UTC ", fspin(s, "!Presented time: offset UTC ", 0.25, 2)), "1",
      Create_Check(kSystemZone, on_control, s.localtime_auto), "1", NULL);
  return SPack(nullptr, "v", where, "2", elev, "2", areas, "2", time, "2", NULL);
}

GtkWidget* page_rotor(Settings& s) {
  // Built with every control; show_mount later hides or greys the ones the chosen mount type does
  // not use.
  GtkWidget* mount = SPack("Mount", "v",
      toggle(s, "Elev-Azim/ X-Y "), "1",
      SPack(nullptr, "h", Create_Label("Dish at:"), "2", toggle(s, "  Y  /  X  "), "2", NULL), "1",
      SPack(nullptr, "h", Create_Label("X=0: "), "2", toggle(s, "east/west"), "2", Create_Label("Y=0: "), "2",
            toggle(s, "north/south"), "2", NULL), "1",
      Create_Label("Prevent high rotation speed azimut:"), "1",
      toggle(s, "No pass flip/Do Flip if:"), "1",
      fspin(s, "max. elev pass >", 1, 1), "1",
      fspin(s, "Interpolate during elev >=", 1, 1), "1", NULL);
  // The button only opens the hardware settings when output is enabled (see action).
  GtkWidget* firmware = SPack("Rotor firmware", "v", Create_Label("Connection must be 'Open'.\nSee main window:\n"),
                              "1", Create_Button("HW settings", on_control), "1", NULL);
  // AX and EY speeds in degrees per second, 0 meaning unlimited.
  GtkWidget* speeds = SPack("Only for 'Save track selected' (Predict).", "v",
      SPack("rotor speed limits (0=unlimited)", "v",
            SPack("AX rotor speeds (deg/sec)", "h",
                  labelled("min.", fspin(s, "!AX speed min.", 0.1, 1)), "1",
                  labelled("max.", fspin(s, "!AX speed max.", 0.1, 1)), "1", NULL), "1",
            SPack("EY rotor speeds (deg/sec)", "h",
                  labelled("min.", fspin(s, "!EY speed min.", 0.1, 1)), "1",
                  labelled("max.", fspin(s, "!EY speed max.", 0.1, 1)), "1", NULL), "1",
            NULL), "1", NULL);
  // Divisor that shows the limit in degrees with integer division: a limit of 1000 with 16 steps
  // per degree shows 62.
  const int d2s = diseqc_deg2step_in_use(s.diseqc_deg2step);
  GtkWidget* diseqc = SPack("DiSEqC config", "v",
      ispin(s, "deg2step"), "1",
      SPack(nullptr, "h", labelled("Limit", ispin(s, "!Limit")), "1",
            labelled("Limit deg.", ispin("!Limit deg", s.diseqc_limit / d2s, 0, 91)), "1", NULL), "1",
      Create_Button("Set lim HH390", on_control), "1",
      SPack(nullptr, "h", check(s, "Flip X"), "1", check(s, "Flip Y"), "1", NULL), "1", NULL);
  // X and Y rows are greyed for an elevation-azimuth mount, E and A rows for X-Y (show_mount).
  GtkWidget* storm = SPack("Storm position", "v",
      SPack(nullptr, "h", labelled("X pos:", fspin(s, "!X pos:", 1, 1)), "1",
            labelled("Y pos:", fspin(s, "!Y pos:", 1, 1)), "1", NULL), "1",
      SPack(nullptr, "h", labelled("Wait X:", ispin(s, "!Wait X:")), "1",
            labelled("Wait Y:", ispin(s, "!Wait Y:")), "1", NULL), "1",
      SPack(nullptr, "h", labelled("E pos:", fspin(s, "!E pos:", 1, 1)), "1",
            labelled("A pos:", fspin(s, "!A pos:", 1, 1)), "1", NULL), "1", NULL);
  GtkWidget* offset = SPack("Offset", "v",
      SPack(nullptr, "h", labelled("X", fspin(s, "!Offset X", 0.1, 1)), "1",
            labelled("Y", fspin(s, "!Offset Y", 0.1, 1)), "1", NULL), "1",
      SPack(nullptr, "h", labelled("Elev", fspin(s, "!Offset Elev", 0.1, 1)), "1",
            labelled("Azim", fspin(s, "!Offset Azim", 0.1, 1)), "1", NULL), "1", NULL);
  // The rotor delay spin is the "Sec_Offset" row, in seconds.
  GtkWidget* delay = SPack("Compensate rotor delay", "v",
                           fspin(s, "Offset UTC time (secs)", 0.1, 1), "1", NULL);
  // Left column: mount, firmware and speeds; right column: DiSEqC, storm, offsets and delay.
  GtkWidget* left = SPack(nullptr, "v", mount, "2", firmware, "2", speeds, "2", NULL);
  GtkWidget* right = SPack(nullptr, "v", diseqc, "2", storm, "2", offset, "2", delay, "2", NULL);
  return SPack(nullptr, "h", left, "2", right, "2", NULL);
}

GtkWidget* page_files(Settings& s, const AppState& app, bool ext_pos_use) {
  // A frame with no children; its inner box is found by "GTK_BOX" and one row per Kepler slot is
  // packed into it below.
  GtkWidget* slots = SPack("Kepler files", "v", NULL);
  GtkWidget* box = Find_Widget1(slots, "GTK_BOX", FALSE);
  for (const SlotIds& slot : kSlots)
    gtk_box_pack_start(GTK_BOX(box),
                       Pack(nullptr, 'h', check(s, slot.ena), 1, entry(s, slot.name, 15, kPathCap - 1), 1,
                            display(slot.path, "", 40), -1, NULL),
                       FALSE, FALSE, 1);
  // Rows packed after SPack are not yet shown, so the frame is shown again as a whole.
  gtk_widget_show_all(slots);
  // The Ext.pos check holds app.ext_pos_use, not a settings row; action handles it under
  // "!enaext".
  GtkWidget* others = SPack("Other files", "v",
      Pack(nullptr, 'h', Create_Check("!enaext", on_control, ext_pos_use), 1, Create_Label("Ext.pos"), 1,
           entry(s, "!Ext.pos    ", 15, kPathCap - 1), 1, display("!fnpext", "", 40), -1, NULL), "1",
      Pack(nullptr, 'h', Create_Label("Map file"), 1, entry(s, "!Map file   ", 15, kPathCap - 1), 1,
           display("!fnmaps", "", 40), -1, NULL), "1",
      Pack(nullptr, 'h', Create_Label("Locations"), 1, entry(s, "!Locations  ", 15, kPathCap - 1), 1,
           display("!fnlocs", "", 40), -1, NULL), "1",
      NULL);
  const char* tool = app.download_tool == DL_CURL ? "curl" : app.download_tool == DL_WGET ? "wget" : "???";
  // With no tool found a warning label stands beside the tool's name.
  GtkWidget* program = app.download_tool == DL_NONE
                           ? SPack("Program", "h", display("!xx", tool, 10), "1",
                                   Create_Label("Can't find/run %s or %s", "curl", "wget"), "1", NULL)
                           : SPack("Program", "h", display("!xx", tool, 10), "1", NULL);
  GtkWidget* aging = SPack("Aging", "h", ispin(s, "Days:"), "1", NULL);
  // The three directories the data files are searched in, in this order; "Search" fills the path
  // displays of the other frames.
  GtkWidget* search = SPack("Search locations", "v",
      display("1. Current location .....", app.dirs.current, 40), "1",
      display("2. Program location ...", app.dirs.program, 40), "1",
      display("3. Home location ........", app.dirs.home, 40), "1",
      Create_Button("Search", on_control), "1", NULL);
  return SPack(nullptr, "v", slots, "2", others, "2", SPack(nullptr, "h", program, "1", aging, "1", NULL), "2",
               search, "2", NULL);
}

GtkWidget* page_run(Settings& s, const AppState& app) {
  // The second check holds app.output_always, which save_preferences does not write.
  GtkWidget* start = SPack("Start", "v", check(s, "Run at program start"), "1",
                           Create_Check("send also if under horizon\n(setting not saved)", on_control,
                                        app.output_always != 0), "1", NULL);
  GtkWidget* calc = SPack("Calculations", "h", fspin(s, "Interval [sec]", 0.1, 1), "1",
                          check(s, "Deep-space terms (periods of 225 min or more)"), "1", NULL);
  GtkWidget* look = SPack("Look ahead", "h", check(s, "Enable"), "1", fspin(s, "Max. degrees", 0.01, 2), "1", NULL);
  // Every radio starts with "None of below" on; set_radio_from_settings selects the stored choice
  // once the window is shown.
  GtkWidget* output = SPack("Rotor control to output:", "v",
      check(s, "Enable at program start"), "1", check(s, "Use external progs"), "1",
      labelled("Minimum move [deg]", fspin(s, "!Minimum move [deg]", 0.1, 1)), "1",
      Create_Radio("None of below", TRUE, on_control), "1",
      Create_Radio("Use serial/COM", FALSE, on_control), "1",
      Create_Radio("Use ethernet", FALSE, on_control), "1",
      Create_Radio("Use remote SGP4-calc.", FALSE, on_control), "1",
      Create_Radio("Use rotctld", FALSE, on_control), "1", NULL);
  GtkWidget* freq = SPack("Receiver freq.: (just shown in predict window)", "h",
                          toggle(s, "L Freq/H Freq"), "1", NULL);
  return SPack(nullptr, "v", start, "2", calc, "2", look, "2", output, "2", freq, "2", NULL);
}

// The serial devices the port search finds, by path, for "!Serial device": first the
// choice of the number above, then the devices, the one set now among them.
constexpr const char* kPortByNumber = "(the UART portnr above)";

// Offers first kPortByNumber, then the devices found under /dev; a set device not found now is put
// at the head of the list so it stays selectable.
GtkWidget* device_menu(const Settings& s) {
  std::vector<std::string> devices = serial_search_devices("/dev");
  if (!s.port_device.empty() && std::find(devices.begin(), devices.end(), s.port_device) == devices.end())
    devices.insert(devices.begin(), s.port_device);
  GtkWidget* menu = Create_Optionmenu("!Serial device", on_option, 0, kPortByNumber, NULL);
  int active = 0, index = 1;
  for (const std::string& d : devices) {
    gtk_combo_box_append_text(GTK_COMBO_BOX(menu), d.c_str());
    // Devices start at item 1. Example: found {"/dev/ttyUSB0", "/dev/ttyS0"} with port_device
    // "/dev/ttyS0" makes item 2 active; an empty port_device leaves item 0.
    if (d == s.port_device) active = index;
    ++index;
  }
  gtk_combo_box_set_active(GTK_COMBO_BOX(menu), active);
  return menu;
}

GtkWidget* page_link(Settings& s) {
  // Stays -1 when the stored rate is none of kBauds.
  int baud = -1;
  for (int i = 0; i < 3; ++i)
    if (kBauds[i] == row_of("UART baudrate").integer(s)) baud = i;
  GtkWidget* uart = SPack("UART", "v",
      SPack(nullptr, "h", Create_Label("UART portnr"), "1", ispin(s, "!UART portnr  ", kPortsOffered), "1",
            display("!portname", com_name(s), 12), "1", NULL), "1",
      labelled("Device", device_menu(s)), "1",
      Create_Optionmenu("UART baudrate", on_option, baud, "9600", "19200", "115200", NULL), "1",
      SPack(nullptr, "h", Create_Label("parity,stop: fixed"), "1", Create_Label("parity=N,stop=1"), "1", NULL), "1",
      NULL);
  // Used IP and port; the stored alternatives IP1..IPA are packed below with a button each.
  GtkWidget* eth = SPack("Ethernet", "v",
      SPack(nullptr, "h", Create_Label("Used IP"), "1", entry(s, "!IP", 20, kHostTextMax), "1",
            Create_Label("Port"), "1", entry(s, "!Port", 6, kHostTextMax), "1", NULL), "1", NULL);
  // These rows are packed after SPack, so eth is shown again at the end.
  for (const IpIds& ip : kIps)
    gtk_box_pack_start(GTK_BOX(Find_Widget1(eth, "GTK_BOX", FALSE)),
                       Pack(nullptr, 'h', entry(s, ip.entry, 20, kHostTextMax), 1,
                            Create_Button(ip.button, on_control), 1, NULL),
                       FALSE, FALSE, 1);
  GtkWidget* rotctld = SPack("rotctld", "h", Create_Label("Host"), "1",
                             entry(s, "!Rotctld IP", 20, kHostTextMax), "1", Create_Label("Port"), "1",
                             entry(s, "!Rotctld port", 6, kHostTextMax), "1", NULL);
  // The entry takes one character less than kPoscmdCap.
  GtkWidget* cmd = SPack("Command formatting UART, Ethernet", "v",
                         entry(s, "!Command format", 30, kPoscmdCap - 1), "1", NULL);
  // Each example button writes a ready format into "!Command format" (see action).
  GtkWidget* examples = SPack("Generate UART command format examples", "v",
      SPack(nullptr, "h", Create_Label("2 numbers:"), "1", Create_Button("2 integers", on_control), "1",
            Create_Button("2 floats", on_control), "1", Create_Label("azim+elev or x+y"), "1", NULL), "1",
      SPack(nullptr, "h", Create_Label("3 numbers:"), "1", Create_Button("3 integers", on_control), "1",
            Create_Button("1 integer, 2 floats", on_control), "1", Create_Label("e/w pass + azim+elev"), "1", NULL),
      "1", NULL);
  gtk_widget_show_all(eth);
  return SPack(nullptr, "v", uart, "2", eth, "2", rotctld, "2", cmd, "2", examples, "2", NULL);
}

// Shown in the "Ext programs" page; the same codes serve the external programs and the saved
// track.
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
// Codes only the saved track understands.
constexpr const char* kTrackHelp =
    "  Only for 'save track selected':\n"
    "  %ed %ad %xd %yd  change since the previous sample\n"
    "  %ee %ae  elevation, azimuth after the rotor speed limit\n"
    "  %E  high-pass pointing error   %v  azimuth error   %f  speed error\n"
    "  Numbers take a printf width and precision: %.2e, %6.1a\n";

// A fixed-width font keeps the two columns of the help texts aligned; the text is 120 pixels high.
GtkWidget* help_text(const char* id, const char* text) {
  GtkWidget* t = Create_Text(id, FALSE, "Monospace 9");
  Add_Text(t, 0, "%s", text);
  gtk_widget_set_size_request(t, -1, 120);
  return t;
}

GtkWidget* page_progs(Settings& s) {
  GtkWidget* cmds = SPack("Commands: program name + arguments", "v", NULL);
  GtkWidget* box = Find_Widget1(cmds, "GTK_BOX", FALSE);
  for (const char* id : kProgs) {
    // The label drops the id's first character: "!Run always          " is shown as "Run always
    // ".
    std::string label(id + 1);
    // Command entries take one character less than kCommandCap.
    gtk_box_pack_start(GTK_BOX(box), labelled(label.c_str(), entry(s, id, 30, kCommandCap - 1)), FALSE, FALSE, 1);
  }
  gtk_widget_show_all(cmds);
  // The track format shares kCommandCap with the commands.
  GtkWidget* track = SPack("Format for 'save track selected' (see Predict):", "v",
                           labelled("Format track  ", entry(s, "!Format track  ", 60, kCommandCap - 1)),
                           "1", NULL);
  return SPack(nullptr, "v", cmds, "2", track, "2", help_text("!args help", kArgsHelp), "ef2",
               help_text("!track help", kTrackHelp), "ef2", NULL);
}

GtkWidget* page_radio(Settings& s) {
  // Host and port of the rigctld the radio is tuned through.
  GtkWidget* rig = SPack("rigctld (Doppler tuning of the followed satellite)", "v",
      check(s, "Tune the radio through rigctld"), "1",
      SPack(nullptr, "h", Create_Label("Host"), "1", entry(s, "!Radio IP", 20, kHostTextMax), "1",
            Create_Label("Port"), "1", entry(s, "!Radio port", 6, kHostTextMax), "1", NULL), "1", NULL);
  GtkWidget* tuning = SPack("Tuning", "v", ispin(s, "Tuning interval [ms]"), "1", ispin(s, "Smallest change [Hz]"), "1",
                            check(s, "Follow the dial"), "1",
                            Create_Label("Frequencies per satellite: frequencies.txt beside the preference file"),
                            "1", NULL);
  return SPack(nullptr, "v", rig, "2", tuning, "2", NULL);
}

GtkWidget* page_colours(Settings& s) {
  // Colours of the selected satellite.
  GtkWidget* sel = SPack("Selected satellite", "v", colour_button(s, "!Satpos", "Satpos"), "1",
                         colour_button(s, "!Area", "Area"), "1", colour_button(s, "!Track", "Track"), "1",
                         colour_button(s, "!Scanline", "Scanline"), "1", colour_button(s, "!extSatpos", "extSatpos"),
                         "1", NULL);
  // Colours of the satellites not selected.
  GtkWidget* other = SPack("Other satellites", "v", colour_button(s, "!uSatpos", "uSatpos"), "1",
                           colour_button(s, "!uArea", "uArea"), "1", colour_button(s, "!uTrack", "uTrack"), "1",
                           colour_button(s, "!uScanline", "uScanline"), "1", NULL);
  // Map colours; "Reset to default" puts every colour row back to its table default.
  GtkWidget* map = SPack("Map", "v", colour_button(s, "!Refpos", "Refpos"), "1",
                         colour_button(s, "!Radiohor", "Radiohor"), "1",
                         colour_button(s, "!Radiohor_obs", "Radiohor_obs"), "1",
                         colour_button(s, "!Raster", "Raster"), "1", colour_button(s, "!Number", "Number"), "1",
                         Create_Button("Reset to default", on_control), "1", NULL);
  GtkWidget* shade = SPack("Night", "h", check(s, "Sun shadow"), "1",
                           fspin(s, "Shadow fact", 0.1, 1), "1", NULL);
  GtkWidget* sizes = SPack("Windows", "v", fspin(s, "Size map", 0.1, 1), "1",
                           ispin(s, "Size compass"), "1",
                           Create_Optionmenu("Button position", on_option, flag_of(s, "Button position") ? 1 : 0, "Right",
                                             "Bottom", NULL), "1",
                           check(s, "Show rotors & observator surrounding"), "1", check(s, "Autoplace Windows"), "1",
                           NULL);
  return SPack(nullptr, "h", SPack(nullptr, "v", sel, "2", other, "2", NULL), "2",
               SPack(nullptr, "v", map, "2", shade, "2", sizes, "2", NULL), "2", NULL);
}

// ---- behaviour --------------------------------------------------------------------------

void show_mount(GtkWidget* wnd, const Settings& s) {
  // X-Y-only controls are hidden for an elevation-azimuth mount and the pass-flip controls for
  // X-Y; the position and offset rows are only greyed.
  const bool xy = s.rotortype_xy;
  for (const char* id : {"Dish at:", "  Y  /  X  ", "east/west", "north/south", "X=0: ", "Y=0: "})
    Show_Button(wnd, id, xy);
  for (const char* id : {"Prevent high rotation speed azimut:", "No pass flip/Do Flip if:", "max. elev pass >",
                         "Interpolate during elev >="})
    Show_Button(wnd, id, !xy);
  for (const char* id : {"!X pos:", "!Y pos:", "!Wait X:", "!Wait Y:", "!Offset X", "!Offset Y", "DiSEqC config"})
    Sense_Button(wnd, id, xy);
  for (const char* id : {"!E pos:", "!A pos:", "!Offset Elev", "!Offset Azim"}) Sense_Button(wnd, id, !xy);
  // The two pass-flip thresholds are editable only while the flip is switched on.
  Sense_Button(wnd, "max. elev pass >", s.highpass_flip);
  Sense_Button(wnd, "Interpolate during elev >=", s.highpass_flip);
}

// The resolved paths of every data file, or "Not found".
void search_files(GtkWidget* wnd, PrefsDialogRecord& h) {
  // Each Kepler slot's display shows where its file resolves in the search directories, or "Not
  // found".
  const Settings& s = h.settings;
  for (int i = 0; i < 4; ++i)
    Set_Entry1(wnd, kSlots[i].path,
               shown_path(resolve_data_file(s.kepler_slots[static_cast<std::size_t>(i)].name, h.app.dirs)).c_str());
  Set_Entry1(wnd, "!fnpext", shown_path(resolve_data_file(s.sat_posfile, h.app.dirs)).c_str());
  Set_Entry1(wnd, "!fnmaps", shown_path(resolve_data_file(s.map_file, h.app.dirs)).c_str());
  Set_Entry1(wnd, "!fnlocs", shown_path(resolve_data_file(s.places_file, h.app.dirs)).c_str());
}

void set_radio_from_settings(GtkWidget* wnd, const Settings& s) {
  // Remote calculation is tested before ethernet: link_choice also sets ethernet for it, so
  // testing ethernet first would show "Use ethernet" for a remote setup.
  const char* on = s.calc_remote ? "Use remote SGP4-calc."
                   : s.serial    ? "Use serial/COM"
                   : s.ethernet  ? "Use ethernet"
                   : s.rotctld   ? "Use rotctld"
                                 : "None of below";
  // Runs while the building guard is on, so the radio's handler leaves the settings alone.
  Set_Button(wnd, on, TRUE);
}

// Remote calculation talks the controller's own protocol, which a rotctld daemon does
// not carry.
void sense_remote_calc(GtkWidget* wnd, const LinkParams& link) {
  // Greyed whenever the link in use is rotctld.
  Sense_Button(wnd, "Use remote SGP4-calc.", link.link_type != kLinkRotctld);
}

// The link choices, read from the radio group as a whole (the handlers of the button
// switched off and the one switched on run in either order).
void link_choice(GtkWidget* wnd, PrefsDialogRecord& h, const char* id) {
  // The four flags are rebuilt from every button of the group, so it does not matter which of the
  // two handlers runs first.
  Settings& s = h.settings;
  const bool serial = Get_Button(wnd, "Use serial/COM");
  const bool eth = Get_Button(wnd, "Use ethernet");
  const bool remote = Get_Button(wnd, "Use remote SGP4-calc.");
  s.serial = serial;
  // Remote calculation runs over the ethernet link, so it sets ethernet too.
  s.ethernet = eth || remote;
  s.calc_remote = remote;
  s.rotctld = Get_Button(wnd, "Use rotctld") != 0;
  // The handler of the button switched off stops here; only the one switched on goes on to the
  // link parameters.
  if (!Get_Button(wnd, id)) return;
  // The link type in use changes only when one of these is switched on.
  if (std::strcmp(id, "None of below") != 0) h.link.params = link_params_from_settings(s);
  // The port is told whether remote calculation is on, then the remote button is greyed to match
  // the link type in use.
  h.port.show_sat_uploaded(remote);
  sense_remote_calc(wnd, h.link.params);
}

void set_limit_deg(GtkWidget* wnd, const Settings& s) {
  // Without the guard the "!Limit deg" handler would write back a rounded limit: a limit of 1000
  // at 16 steps per degree shows 62, which would store 992.
  Quiet q(wnd);
  Set_Adjust(wnd, "!Limit deg", "%d", s.diseqc_limit / diseqc_deg2step_in_use(s.diseqc_deg2step));
}

void set_limit(GtkWidget* wnd, Settings& s, int limit) {
  // The setting is written first; the "!Limit" spin is then set quietly so its handler does not
  // store it again, and the degrees spin follows.
  s.diseqc_limit = limit;
  {
    Quiet q(wnd);
    Set_Adjust(wnd, "!Limit", "%d", limit);
  }
  set_limit_deg(wnd, s);
}

std::string entry_text(GtkWidget* control) {
  // Empty for a control that is not an entry or an entry with no text.
  const char* t = GTK_IS_ENTRY(control) ? gtk_entry_get_text(GTK_ENTRY(control)) : nullptr;
  return t ? t : "";
}

bool is(const char* id, const char* want) { return std::strcmp(id, want) == 0; }

// Handles the controls that are not a plain value: buttons and linked controls.
// Returns true when `id` was one of them.
bool action(GtkWidget* wnd, GtkWidget* control, PrefsDialogRecord& h, const char* id) {
  Settings& s = h.settings;
  if (is(id, "!Cities")) {
    // An empty places file name and a file that cannot be opened get separate messages.
    if (s.places_file.empty())
      h.sink.message_box("Error", "No places file is set: enter one under \"Locations\" on the page \"Files\".");
    else if (open_places_window(h.run, h.port, wnd) != 0)
      h.sink.message_box("Error", "Waypoint file '" + s.places_file + "' not found.");
  } else if (is(id, "HW settings")) {
    // The hardware settings need an open connection.
    if (!h.port.output_enabled())
      h.sink.message_box("Error", "Open connection!\n(main window, click 'Disabled')");
    else
      h.port.open_hw_prefs();
  } else if (is(id, "Search")) {
    search_files(wnd, h);
  } else if (is(id, "Save preferences")) {
    save_preferences(s, h.app.sats, true, h.port.preference_file(), h.sink);
  } else if (is(id, "Close")) {
    Close_Window(wnd);
  } else if (is(id, "Set lim HH390")) {
    // 91 degrees in steps, at most 1279: 16 steps per degree gives 1456, cut to 1279; 10 gives
    // 910.
    set_limit(wnd, s, std::min(diseqc_deg2step_in_use(s.diseqc_deg2step) * 91, 1279));
  } else if (is(id, "Reset to default")) {
    // Every colour row goes back to its table default, packed as 0xRRGGBB: 0xFF8000 gives 255,
    // 128, 0.
    for (const PrefControl& c : kControls) {
      if (c.shows != Shows::Colour) continue;
      const PrefRow& row = row_of(c.id);
      RgbColor& f = row.colour(s);
      f.red = static_cast<std::uint16_t>((row.def_colour >> 16) & 0xff);
      f.green = static_cast<std::uint16_t>((row.def_colour >> 8) & 0xff);
      f.blue = static_cast<std::uint16_t>(row.def_colour & 0xff);
      GtkWidget* b = Find_Widget(wnd, c.id);
      if (b && GTK_IS_COLOR_BUTTON(b)) {
        // The settings are set directly; the button only shows the new colour, converted to GTK's
        // channels by gdkclr_8216.
        const GdkColor g = gdkclr_8216(colour8(f));
        gtk_color_button_set_color(GTK_COLOR_BUTTON(b), &g);
      }
    }
  } else if (is(id, "2 integers") || is(id, "2 floats") || is(id, "3 integers") || is(id, "1 integer, 2 floats")) {
    // The formats the example buttons write into "!Command format".
    const char* fmt = is(id, "2 integers") ? "%d,%d"
                      : is(id, "2 floats") ? "%05.1f,%05.1f"
                      : is(id, "3 integers") ? "%d,%d,%d"
                                             : "%d,%05.1f,%05.1f";
    Set_Entry1(wnd, "!Command format", fmt);
  } else if (std::strncmp(id, "Use IP", 6) == 0) {
    // Copies the stored text of the matching IP entry into the used IP entry.
    for (const IpIds& ip : kIps)
      if (is(id, ip.button)) Set_Entry1(wnd, "!IP", text_of(s, ip.entry).c_str());
  } else if (is(id, "None of below") || is(id, "Use serial/COM") || is(id, "Use ethernet") ||
             is(id, "Use remote SGP4-calc.") || is(id, "Use rotctld")) {
    link_choice(wnd, h, id);
  } else if (is(id, kSystemZone)) {
    // "Localtime_UTCOffset: auto": the offset spin stands for a fixed zone.
    s.localtime_auto = Get_Button(wnd, id) != 0;
    Sense_Button(wnd, "!Presented time: offset UTC ", !s.localtime_auto);
  } else if (is(id, "!enaext")) {
    // Run state, not a settings row: kept in the AppState only.
    h.app.ext_pos_use = Get_Button(wnd, id) != 0;
  } else if (is(id, "send also if under horizon\n(setting not saved)")) {
    h.app.output_always = Get_Button(wnd, id) ? 1 : 0;
  } else if (is(id, "!Serial device")) {
    // A device by its path (a by-id name survives re-plugging), or back to the number.
    gchar* text = gtk_combo_box_get_active_text(GTK_COMBO_BOX(control));
    const std::string chosen = text ? text : "";
    g_free(text);
    // The first item clears the device so the port number is used; a path is cut to kPathCap. The
    // link parameters take the new choice at once.
    s.port_device = chosen == kPortByNumber ? std::string() : cut_to_capacity(chosen, kPathCap);
    h.link.params.serial_index = s.portnr;
    h.link.params.serial_device = s.port_device;
    Set_Entry1(wnd, "!portname", com_name(s).c_str());
  } else if (is(id, "!Limit deg")) {
    // Nothing is done unless the control has an adjustment; false hands it on to store.
    if (!qwid_get_adjustment(control)) return false;
    // Degrees are turned back into steps: 45 degrees at 16 steps per degree stores 720.
    set_limit(wnd, s,
              static_cast<std::int32_t>(std::lround(Get_Adjustc(control))) * diseqc_deg2step_in_use(s.diseqc_deg2step));
  } else {
    // Not an action: prefs_changed tries store next.
    return false;
  }
  return true;
}

// Stores the value control `id` shows in its row of the settings table, as the file
// would hold it: in the field's units, cut to the capacity, a port the file would refuse
// not at all. Returns false when the control holds no setting, else whether the value
// was stored.
std::optional<bool> store(GtkWidget* wnd, GtkWidget* control, Settings& s, const char* id) {
  const PrefControl* c = find_control(id);
  // A control outside kControls holds no setting: nullopt makes prefs_changed return without
  // notifying the port.
  if (!c) return std::nullopt;
  const PrefRow& row = row_of(id);
  switch (c->shows) {
    case Shows::Button:
      row.flag(s) = Get_Button(wnd, id) != 0;
      return true;
    case Shows::Menu: {
      // Menus with a flag row list its two words, menus with an integer row list kBauds.
      const int i = Get_Optionsmenu(wnd, id);
      if (row.kind != PrefKind::Integer) {
        row.flag(s) = i == 1;  // the menu lists the row's false word, then its true word
        return true;
      }
      // An index outside kBauds, such as -1 for no active item, is not stored.
      if (i < 0 || i >= static_cast<int>(std::size(kBauds))) return false;
      row.integer(s) = kBauds[i];
      return true;
    }
    case Shows::Entry: {
      // An entry may take less than its row; the text is cut as the entry is.
      const gint max_len = GTK_IS_ENTRY(control) ? gtk_entry_get_max_length(GTK_ENTRY(control)) : 0;
      const std::size_t cap = max_len > 0 ? std::min(row.capacity, static_cast<std::size_t>(max_len) + 1) : row.capacity;
      std::string text = cut_to_capacity(entry_text(control), cap);
      // A port the file could not take back is not stored: the setting keeps the last
      // good one (empty is allowed: no port chosen).
      if (!pref_text_accepted(row, text)) return false;
      row.text(s) = std::move(text);
      return true;
    }
    case Shows::Colour: {
      // GTK's channels are 0..65535; dividing by 257 gives 0..255, e.g. 65535 gives 255 and 32896
      // gives 128.
      GdkColor g{};
      gtk_color_button_get_color(GTK_COLOR_BUTTON(control), &g);
      RgbColor& f = row.colour(s);
      f.red = static_cast<std::uint16_t>(g.red / 257);
      f.green = static_cast<std::uint16_t>(g.green / 257);
      f.blue = static_cast<std::uint16_t>(g.blue / 257);
      return true;
    }
    case Shows::Spin:
    case Shows::QuarterHours:
      break;
  }
  // A spin without an adjustment is treated as holding no setting.
  if (!qwid_get_adjustment(control)) return std::nullopt;
  const double v = Get_Adjustc(control);
  if (row.kind == PrefKind::Integer) {
    // Integer rows round to the nearest whole number first: 2.6 gives 3, then pref_to_field
    // converts to the field's units.
    row.integer(s) = static_cast<std::int32_t>(pref_to_field(row, static_cast<double>(std::lround(v))));
  } else if (c->shows == Shows::QuarterHours) {
    // Example: 1.3 hours is stored as 1.25 and the spin is reset to 1.25; if that write calls the
    // handler again, q equals v and nothing more is written.
    const double q = whole_quarter_hours(v);
    row.real(s) = static_cast<float>(pref_to_field(row, q));
    if (q != v) Set_Adjustc(control, "%f", q);
  } else {
    row.real(s) = static_cast<float>(pref_to_field(row, v));
  }
  return true;
}

// What follows a setting stored from the dialog: the link's parameters, the run's copy,
// the controls that depend on it.
void follow(GtkWidget* wnd, PrefsDialogRecord& h, const char* id) {
  // Each branch copies a stored setting into the place that uses it: the run's state, the link's
  // parameters or dependent controls.
  Settings& s = h.settings;
  AppState& app = h.app;
  LinkParams& link = h.link.params;
  // A port text that does not parse as a number gives 0.
  auto port_of = [](const std::string& t) {
    const auto n = parse_long(t);
    return n ? static_cast<std::int32_t>(*n) : 0;
  };
  if (is(id, "Elev-Azim/ X-Y ") || is(id, "No pass flip/Do Flip if:")) {
    // Switching the mount type or the pass flip changes which controls are shown and editable.
    show_mount(wnd, s);
  } else if (is(id, "Run at program start")) {
    app.run_at_start = s.run_at_start;
  } else if (is(id, "Deep-space terms (periods of 225 min or more)")) {
    set_deep_space(s.deep_space);
  } else if (is(id, "Enable at program start")) {
    app.output_on = s.output_pos ? 1 : 0;
  } else if (is(id, "Interval [sec]")) {
    app.rep_time_given.reset();  // the interval set here is the running one, over "-rep_time"
  } else if (is(id, "UART baudrate")) {
    // The link's parameters follow the stored rate at once; the link type itself is chosen by
    // link_choice.
    link.serial_baud = s.baudrate;
  } else if (is(id, "!UART portnr  ")) {
    // Choosing a number replaces a device path the port was set to.
    s.port_device.clear();
    // The display and menu are updated so they name the device the number opens.
    link.serial_index = s.portnr;
    link.serial_device.clear();
    Set_Entry1(wnd, "!portname", com_name(s).c_str());
    // The guard keeps the menu's own handler from running for this reset.
    if (GtkWidget* menu = Find_Widget(wnd, "!Serial device")) {
      Quiet q(wnd);
      gtk_combo_box_set_active(GTK_COMBO_BOX(menu), 0);
    }
  } else if (is(id, "!IP")) {
    link.tcp_host = s.eth_ip;
  } else if (is(id, "!Port")) {
    link.tcp_port = port_of(s.eth_port);
  } else if (is(id, "!Rotctld IP")) {
    link.rotctld_host = s.rotctld_ip;
  } else if (is(id, "!Rotctld port")) {
    link.rotctld_port = port_of(s.rotctld_port);
  } else if (is(id, "deg2step") || is(id, "!Limit")) {
    // A new step count or limit redraws the degrees spin.
    set_limit_deg(wnd, s);
  }
}

}  // namespace

// Entry point of every control of the dialog: ignored while the window is quiet, then either an
// action or a stored value, and finally the port is told that settings changed.
void prefs_changed(GtkWidget* control, const char* id) {
  if (!control || !id) return;
  GtkWidget* wnd = Find_Parent_Window(control);
  PrefsDialogRecord* h = record_of(control);
  if (!wnd || !h || quiet(wnd)) return;
  // Toggle buttons show their state in the label, so it is updated before anything reads them.
  if (GTK_IS_TOGGLE_BUTTON(control)) Update_Togglelabel(control);
  if (!action(wnd, control, *h, id)) {
    const std::optional<bool> stored = store(wnd, control, h->settings, id);
    if (!stored) return;
    // follow runs only when a value was stored; a refused value (false) still ends in
    // settings_changed.
    if (*stored) follow(wnd, *h, id);
  }
  if (is(id, "Close")) return;  // the window is gone
  h->port.settings_changed();
}

GtkWidget* prefs_dialog(Run& run, MainWindowPort& port, GtkWidget* parent) {
  // A dialog already open under `parent` is brought to the front and returned; no second record is
  // made.
  if (GtkWidget* open = parent ? Find_Window(parent, kTitle) : nullptr) {
    gtk_window_present(GTK_WINDOW(open));
    return open;
  }
  Settings& s = run.settings();
  GtkWidget* wnd = Create_Window(parent, 0, 0, kTitle, nullptr);
  // Owned by the window from here: drop_record deletes it when the window goes.
  auto* rec = new PrefsDialogRecord(run, port);
  g_object_set_data_full(G_OBJECT(wnd), kRecordKey, rec, drop_record);
  // The guard lasts to the end of this function, so no control's handler stores anything while the
  // pages are built and set.
  Quiet building(wnd);

  // Shows the preference file of the current directory only when one is there.
  const std::string local = is_regular_file(std::string(kPrefFileName)) ? std::string(kPrefFileName) : "Not found.";
  GtkWidget* file = SPack("Preference file", "v", display("Local preference file", local, 40), "1",
                          display("Used preference file", run.app().pref_path.empty() ? "Not found" : run.app().pref_path,
                                  40), "1", NULL);
  GtkWidget* nb = Create_Notebook(nullptr, GTK_POS_TOP, "Observator", page_observer(s), "Rotorconfig", page_rotor(s),
                                  "Files", page_files(s, run.app(), run.app().ext_pos_use), "Run options", page_run(s, run.app()),
                                  "UART/Ethernet", page_link(s), "Ext programs", page_progs(s),
                                  "Colours, windows etc.", page_colours(s), "Radio", page_radio(s), NULL);
  GtkWidget* buttons = SPack(nullptr, "h", Create_Button("Save preferences", on_control), "1",
                             Create_Button("Close", on_close), "E1", NULL);
  gtk_container_add(GTK_CONTAINER(wnd), SPack(nullptr, "v", file, "2", nb, "ef2", buttons, "2", NULL));
  gtk_widget_show_all(wnd);
  // These run after gtk_widget_show_all, which would otherwise show again the controls show_mount
  // hides.
  set_radio_from_settings(wnd, s);
  sense_remote_calc(wnd, rec->link.params);
  show_mount(wnd, s);
  Sense_Button(wnd, "!Presented time: offset UTC ", !s.localtime_auto);
  // The path displays are filled once at opening; "Search" refreshes them.
  search_files(wnd, *rec);
  return wnd;
}

}  // namespace tarvex::gui
