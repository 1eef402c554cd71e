// The preferences dialog and the places window under X, with a port that records what
// the dialog asks of the main window.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "gui/gui_support.h"
#include "orbit/angles.h"
#include "prefs/gui/places_window.h"
#include "prefs/pref_load.h"
#include "prefs/pref_table.h"
#include "prefs/gui/prefs_dialog.h"
#include "orbit/sgp4.h"
#include "qwid/qwid.h"
#include "support/recording_port.h"
#include "support/recording_sink.h"
#include "support/sandbox.h"

namespace {

using tarvex::test::RecordingPort;
using tarvex::test::RecordingSink;
using tarvex::gui::prefs_dialog;
using tarvex::test::Sandbox;

// The key/value lines of a written preference file.
std::map<std::string, std::string> file_values(const std::string& text) {
  // Splits each line at its first colon. Trailing spaces are cut from the key, and the value
  // starts two characters after the colon, past the ": " separator. For example, "Rep_time   :
  // 2.5" gives the key "Rep_time" and the value "2.5". A line with a colon but nothing after the
  // separator gives an empty value. Lines without a colon are skipped, and a repeated key keeps
  // its last value.
  std::map<std::string, std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string key = line.substr(0, colon);
    // On a key made only of spaces, find_last_not_of returns npos and npos + 1 wraps to 0, so the
    // whole key is erased and it becomes empty.
    key.erase(key.find_last_not_of(' ') + 1);
    out[key] = line.size() > colon + 2 ? line.substr(colon + 2) : "";
  }
  return out;
}

// The fixture opens the dialog on default settings. All three directories point at the sandbox, so
// file searches find only the files a test writes there. Saving goes to saved.ini, which is kept
// apart from pref_path. The dialog's parent is a plain window created here.
class PrefsDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tarvex::build_pref_defaults(settings_);
    // The defaults are converted before any dialog opens. The tests compare fields such as
    // observer.lat in internal units (radians, read back through rad_to_deg).
    tarvex::to_internal_units(settings_);
    app_.dirs = {box_.dir(), box_.dir(), box_.dir()};
    app_.pref_path = box_.path("tarvex.ini");
    port_.pref_file = box_.path("saved.ini");
    // With output off, "HW settings" refuses to open. The tests alias this flag as enabled_ and
    // switch it on when they need it.
    port_.output = false;
    main_ = Create_Window(nullptr, 0, 0, "main window stand-in", nullptr);
  }
  // Destroying a window changes the window list, so the first window is fetched again on every
  // turn. When that first window is main_ itself, the window after it is destroyed instead. The
  // loop ends when main_ is the only window left; main_ is destroyed last and the remaining events
  // are flushed.
  void TearDown() override {
    if (GtkWidget* w = Find_Window(main_, "Preferences")) gtk_widget_destroy(w);
    for (GtkWidget* w = First_window(main_); w; w = First_window(main_)) {
      if (w == main_) {
        if (!Next_window(main_)) break;
        gtk_widget_destroy(Next_window(main_));
      } else {
        gtk_widget_destroy(w);
      }
    }
    gtk_widget_destroy(main_);
    gui_flush();
  }

  // Pending events from building the dialog are handled before a test reads or sets any of its
  // widgets.
  GtkWidget* open() {
    GtkWidget* w = prefs_dialog(run_, port_, main_);
    gui_flush();
    return w;
  }

  // Members are initialised in declaration order, so sink_ must come before port_, which is built
  // from it. The reference members point into run_ and port_, so tests can read settings and the
  // port's records directly: how often settings changed, link-uploaded flags and HW-window
  // openings.
  Sandbox box_;
  tarvex::Run run_;
  tarvex::Settings& settings_ = run_.settings();
  tarvex::AppState& app_ = run_.app();
  RecordingSink sink_;
  tarvex::LineLink& link_ = run_.link;
  RecordingPort port_{sink_};
  GtkWidget* main_ = nullptr;
  const int& changed_ = port_.settings_changes;
  bool& enabled_ = port_.output;
  const std::vector<bool>& sat_uploaded_ = port_.sat_uploaded;
  const int& hw_opened_ = port_.hw_prefs_opened;
};

// How apply changes a control. Toggle flips the button's current state. Press switches a button
// on, which for a radio choice selects it. Spin sets the adjustment to number, Entry sets the
// text, Option picks the menu index number, and Colour sets a colour button from number read as
// 0xRRGGBB.
enum class Do { Toggle, Spin, Entry, Option, Press, Colour };

// One control change. The page name is used only for tracing. The number or text is the value
// applied. key is the saved file's key, and an empty want makes the check against the saved file
// skip this entry.
struct Change {
  const char* page;
  const char* id;
  Do what;
  double number;
  const char* text;
  const char* key;
  const char* want;  // as the saved file shows it
};

// The Colour case splits the number into bytes: 0x123456 gives red 0x12, green 0x34 and blue 0x56.
// Setting the colour alone does not emit "color-set", the signal a user's choice gives, so it is
// emitted here by hand.
void apply(GtkWidget* wnd, const Change& c) {
  switch (c.what) {
    case Do::Toggle:
      Set_Button(wnd, c.id, !Get_Button(wnd, c.id));
      break;
    case Do::Press:
      Set_Button(wnd, c.id, TRUE);
      break;
    case Do::Spin:
      Set_Adjust(wnd, c.id, "%f", c.number);
      break;
    case Do::Entry:
      Set_Entry1(wnd, c.id, c.text);
      break;
    case Do::Option:
      Set_Optionsmenu(wnd, c.id, static_cast<int>(c.number));
      break;
    case Do::Colour: {
      GtkWidget* b = Find_Widget(wnd, c.id);
      // An ASSERT inside this void helper returns only from apply; the calling test goes on, but
      // it is already marked failed.
      ASSERT_TRUE(b && GTK_IS_COLOR_BUTTON(b)) << c.id;
      const int rgb = static_cast<int>(c.number);
      GdkColor g = qwid_color8((rgb >> 16) & 0xff, (rgb >> 8) & 0xff, rgb & 0xff);
      gtk_color_button_set_color(GTK_COLOR_BUTTON(b), &g);
      g_signal_emit_by_name(b, "color-set");
      break;
    }
  }
}

// Every control of every page, changed from its default, and the line the saved file
// must then hold.
const Change kChanges[] = {
    {"Observator", "!Name       ", Do::Entry, 0, "Utrecht Centraal", "Observer_Name", "\"Utrecht Centraal\""},
    {"Observator", "!Longitude     ", Do::Spin, 5.121, "", "Observer_Lon", "5.121000"},
    {"Observator", "!Latitude   ", Do::Spin, -33.5, "", "Observer_Lat", "-33.500000"},
    {"Observator", "!Only track if reaches ", Do::Spin, 5, "", "Elev_detect", "5"},
    {"Observator", "!Start tracking at ", Do::Spin, 3, "", "Elev_horizon", "3"},
    {"Observator", "Radio horizon", Do::Toggle, 0, "", "Radio_horizon", "Off"},
    {"Observator", "Radio horizon observator", Do::Toggle, 0, "", "Radio_horizon_obs", "On"},
    {"Observator", "Sat visual area", Do::Toggle, 0, "", "Sat_visual_area", "Off"},
    {"Observator", "!Offset UTC time (hours)", Do::Spin, -2.5, "", "Hour_Offset", "-2.50"},
    {"Observator", "!Presented time: offset UTC ", Do::Spin, 2, "", "Localtime_UTCOffset", "2.00"},
    {"Rotorconfig", "Elev-Azim/ X-Y ", Do::Toggle, 0, "", "Rotortype", "X-Y"},
    {"Rotorconfig", "  Y  /  X  ", Do::Toggle, 0, "", "X_at_Disc", "1"},
    {"Rotorconfig", "east/west", Do::Toggle, 0, "", "X_Dir_0", "west"},
    {"Rotorconfig", "north/south", Do::Toggle, 0, "", "Y_Dir_0", "south"},
    {"Rotorconfig", "No pass flip/Do Flip if:", Do::Toggle, 0, "", "Highpass_flip", "y"},
    {"Rotorconfig", "max. elev pass >", Do::Spin, 85, "", "Passflip_if_maxelev", "85"},
    {"Rotorconfig", "Interpolate during elev >=", Do::Spin, 70, "", "Passflip_start_elev", "70"},
    {"Rotorconfig", "!AX speed min.", Do::Spin, 1.5, "", "AX_minspeed", "1.5"},
    {"Rotorconfig", "!AX speed max.", Do::Spin, 20, "", "AX_maxspeed", "20.0"},
    {"Rotorconfig", "!EY speed min.", Do::Spin, 2.5, "", "EY_minspeed", "2.5"},
    {"Rotorconfig", "!EY speed max.", Do::Spin, 30, "", "EY_maxspeed", "30.0"},
    {"Rotorconfig", "deg2step", Do::Spin, 8, "", "DiSEqC_Deg2step", "8"},
    {"Rotorconfig", "!Limit", Do::Spin, 400, "", "DiSEqC_Limit", "400"},
    {"Rotorconfig", "Flip X", Do::Toggle, 0, "", "Flip_X", "1"},
    {"Rotorconfig", "Flip Y", Do::Toggle, 0, "", "Flip_Y", "1"},
    {"Rotorconfig", "!X pos:", Do::Spin, 45, "", "Stormpos_x", "45.0"},
    {"Rotorconfig", "!Y pos:", Do::Spin, 100, "", "Stormpos_y", "100.0"},
    {"Rotorconfig", "!Wait X:", Do::Spin, 10, "", "Storm_wait_x", "10"},
    {"Rotorconfig", "!Wait Y:", Do::Spin, 20, "", "Storm_wait_y", "20"},
    {"Rotorconfig", "!E pos:", Do::Spin, 80, "", "Stormpos_elev", "80.0"},
    {"Rotorconfig", "!A pos:", Do::Spin, 170, "", "Stormpos_azim", "170.0"},
    {"Rotorconfig", "!Offset X", Do::Spin, 1.5, "", "Offset_x", "1.5"},
    {"Rotorconfig", "!Offset Y", Do::Spin, -2, "", "Offset_y", "-2.0"},
    {"Rotorconfig", "!Offset Elev", Do::Spin, 3, "", "Offset_elev", "3.0"},
    {"Rotorconfig", "!Offset Azim", Do::Spin, -4, "", "Offset_azim", "-4.0"},
    {"Rotorconfig", "Offset UTC time (secs)", Do::Spin, -1.5, "", "Sec_Offset", "-1.5"},
    {"Files", "!ena1", Do::Toggle, 0, "", "use_Norad_file1", "y"},
    {"Files", "!Kepler file1", Do::Entry, 0, "amateur.txt", "Norad_file1", "amateur.txt"},
    {"Files", "!Ext.pos    ", Do::Entry, 0, "track.pos", "sat_posfile", "track.pos"},
    {"Files", "!Map file   ", Do::Entry, 0, "world.jpg", "Map_file", "world.jpg"},
    {"Files", "!Locations  ", Do::Entry, 0, "cities.gpx", "Places_file", "cities.gpx"},
    {"Files", "Days:", Do::Spin, 12, "", "nor_elem.max_age", "12"},
    {"Run options", "Run at program start", Do::Toggle, 0, "", "Run_at_start", "y"},
    {"Run options", "Interval [sec]", Do::Spin, 2.5, "", "Rep_time", "2.5"},
    {"Run options", "Deep-space terms (periods of 225 min or more)", Do::Toggle, 0, "", "Deep_space", "n"},
    {"Run options", "Enable", Do::Toggle, 0, "", "Ena_lookahead", "On"},
    {"Run options", "Max. degrees", Do::Spin, 1.25, "", "Look_ahead", "1.25"},
    {"Run options", "Enable at program start", Do::Toggle, 0, "", "Output_pos", "y"},
    {"Run options", "Use external progs", Do::Toggle, 0, "", "Ext_progs", "y"},
    {"Run options", "Use ethernet", Do::Press, 0, "", "Ethernet", "y"},
    {"Run options", "L Freq/H Freq", Do::Toggle, 0, "", "Freq", "H"},
    {"UART/Ethernet", "!UART portnr  ", Do::Spin, 3, "", "Portnr", "3"},
    {"UART/Ethernet", "UART baudrate", Do::Option, 2, "", "Baudrate", "115200"},
    {"UART/Ethernet", "!IP", Do::Entry, 0, "10.0.0.7", "Eth_IP", "10.0.0.7"},
    {"UART/Ethernet", "!Port", Do::Entry, 0, "4533", "Eth_PORT", "4533"},
    {"UART/Ethernet", "!IP2", Do::Entry, 0, "192.168.1.20", "Eth_IP2", "192.168.1.20"},
    {"UART/Ethernet", "2 floats", Do::Press, 0, "", "Poscmd", "%05.1f,%05.1f"},
    {"UART/Ethernet", "!Rotctld IP", Do::Entry, 0, "10.1.1.1", "Rotctld_IP", "10.1.1.1"},
    {"UART/Ethernet", "!Rotctld port", Do::Entry, 0, "4534", "Rotctld_PORT", "4534"},
    {"Ext programs", "!Run always          ", Do::Entry, 0, "rec.sh %n %T", "Prog_track", "\"rec.sh %n %T\""},
    {"Ext programs", "!Run 1x at sat. up   ", Do::Entry, 0, "up.sh", "Prog_up", "up.sh"},
    {"Ext programs", "!Run 1x at sat. down ", Do::Entry, 0, "down.sh", "Prog_down", "down.sh"},
    {"Ext programs", "!Run during sat. up  ", Do::Entry, 0, "during.sh", "Prog_trackup", "during.sh"},
    {"Ext programs", "!Format track  ", Do::Entry, 0, "%T %.2e %.2a", "frmt_track", "\"%T %.2e %.2a\""},
    {"Colours, windows etc.", "!Satpos", Do::Colour, 0x123456, "", "Clr.sat_mark_sel", "123456"},
    {"Colours, windows etc.", "!Area", Do::Colour, 0x010203, "", "Clr.sat_area_sel", "010203"},
    {"Colours, windows etc.", "!Track", Do::Colour, 0x0a0b0c, "", "Clr.sat_track_sel", "0a0b0c"},
    {"Colours, windows etc.", "!Scanline", Do::Colour, 0x111111, "", "Clr.sat_scanline_sel", "111111"},
    {"Colours, windows etc.", "!extSatpos", Do::Colour, 0x222222, "", "Clr.sat_mark_ext", "222222"},
    {"Colours, windows etc.", "!uSatpos", Do::Colour, 0x333333, "", "Clr.sat_mark_nsel", "333333"},
    {"Colours, windows etc.", "!uArea", Do::Colour, 0x444444, "", "Clr.sat_area_nsel", "444444"},
    {"Colours, windows etc.", "!uTrack", Do::Colour, 0x4a4a4a, "", "Clr.sat_track_nsel", "4a4a4a"},
    {"Colours, windows etc.", "!uScanline", Do::Colour, 0x555555, "", "Clr.sat_scanline_nsel", "555555"},
    {"Colours, windows etc.", "!Refpos", Do::Colour, 0x666666, "", "Clr.ref_mark", "666666"},
    {"Colours, windows etc.", "!Radiohor", Do::Colour, 0x777777, "", "Clr.radio_hor", "777777"},
    {"Colours, windows etc.", "!Radiohor_obs", Do::Colour, 0x888888, "", "Clr.radio_hor_obs", "888888"},
    {"Colours, windows etc.", "!Raster", Do::Colour, 0x808080, "", "Clr.raster", "808080"},
    {"Colours, windows etc.", "!Number", Do::Colour, 0xabcdef, "", "Clr.number", "abcdef"},
    {"Colours, windows etc.", "Sun shadow", Do::Toggle, 0, "", "Sunshadow", "n"},
    {"Colours, windows etc.", "Shadow fact", Do::Spin, 0.4, "", "Shadow_fact", "0.4"},
    {"Colours, windows etc.", "Size map", Do::Spin, 3, "", "Map_size", "3.000000"},
    {"Colours, windows etc.", "Size compass", Do::Spin, 400, "", "Compass_size", "400"},
    {"Colours, windows etc.", "Button position", Do::Option, 1, "", "Buttonsatsel_position", "bottom"},
    {"Colours, windows etc.", "Show rotors & observator surrounding", Do::Toggle, 0, "", "show_rot_surr", "y"},
    {"Colours, windows etc.", "Autoplace Windows", Do::Toggle, 0, "", "wnd_autoplace", "n"},
    {"Radio", "Tune the radio through rigctld", Do::Toggle, 0, "", "Radio", "y"},
    {"Radio", "!Radio IP", Do::Entry, 0, "10.0.0.9", "Radio_IP", "10.0.0.9"},
    {"Radio", "!Radio port", Do::Entry, 0, "4600", "Radio_PORT", "4600"},
    {"Radio", "Tuning interval [ms]", Do::Spin, 500, "", "Radio_cycle", "500"},
    {"Radio", "Smallest change [Hz]", Do::Spin, 25, "", "Radio_step", "25"},
    {"Radio", "Follow the dial", Do::Toggle, 0, "", "Radio_follow", "y"},
};

// For each control, the port's count of settings changes is taken before the change and must have
// grown after it, so no control changes settings_ without telling the main window. The file is
// then saved and every key is checked, and the saved file is read back into fresh settings.
TEST_F(PrefsDialogTest, EveryControlWritesItsSettingAndSavePreferencesReadsBackTheSame) {
  GtkWidget* wnd = open();
  ASSERT_NE(wnd, nullptr);
  app_.rep_time_given = 0.25f;  // as "-rep_time" gives it: the interval set below wins
  // This snapshot proves that the controls reached settings_ itself and not only the widgets.
  const std::string before = tarvex::format_pref_file(settings_);
  for (const Change& c : kChanges) {
    SCOPED_TRACE(std::string(c.page) + " / " + c.id);
    ASSERT_NE(Find_Widget(wnd, c.id), nullptr);
    const int calls = changed_;
    apply(wnd, c);
    gui_flush();
    EXPECT_GT(changed_, calls) << "the main window was not told";
  }
  EXPECT_NE(tarvex::format_pref_file(settings_), before);
  Set_Button(wnd, "Save preferences", TRUE);
  gui_flush();
  // The streamed message is evaluated only when the assertion fails, that is, when a box exists,
  // so indexing [0] cannot run on an empty vector.
  ASSERT_TRUE(sink_.boxes.empty()) << sink_.boxes[0].second;
  const std::string saved = Sandbox::read(port_.pref_file);
  const auto values = file_values(saved);
  for (const Change& c : kChanges) {
    if (!*c.want) continue;
    SCOPED_TRACE(c.id);
    ASSERT_TRUE(values.count(c.key)) << c.key;
    const std::string& got = values.at(c.key);
    // A Spin whose expected text parses fully as a number is compared numerically within 0.0015,
    // because the file writes numbers to different precisions ("5.121000", "1.5") and may round a
    // value that passed through internal units. Everything else, including "-2.50" for a non-spin,
    // must match exactly. For example, "5.121000" is parsed to its end, so Observer_Lon is
    // compared as a number.
    char* end = nullptr;
    const double want_num = std::strtod(c.want, &end);
    if (*c.want && end && *end == 0 && c.what == Do::Spin)
      EXPECT_NEAR(std::strtod(got.c_str(), nullptr), want_num, 0.0015) << c.key << ": " << got;
    else
      EXPECT_EQ(got, c.want) << c.key;
  }
  // Read back by the settings reader, the file gives the same values again.
  tarvex::Settings back;
  // This is a round trip: the file is read into defaults with no diagnostics, and formatting the
  // result must give back the saved text byte for byte.
  tarvex::build_pref_defaults(back);
  RecordingSink read_sink;
  ASSERT_EQ(tarvex::read_pref_file(port_.pref_file, back, read_sink), 0);
  EXPECT_EQ(read_sink.diags, "");
  EXPECT_EQ(tarvex::format_pref_file(back), saved);
  // The running program took the values it uses at run time.
  EXPECT_FLOAT_EQ(tarvex::rep_time_in_force(app_, settings_), 2.5f);
  // The deep-space switch is reached through free functions, so its state outlives this fixture.
  // It is set back to on so that later tests in the same process start the way they expect.
  EXPECT_FALSE(tarvex::deep_space()) << "the propagation model switched at once";
  tarvex::set_deep_space(true);
  EXPECT_TRUE(app_.run_at_start);
  EXPECT_EQ(app_.output_on, 1);
  // "Use ethernet" makes the link TCP, using the IP and port entered. The UART spin counts from
  // one while the stored index counts from zero (3 gives 2), and baud option 2 is 115200.
  EXPECT_EQ(link_.params.link_type, tarvex::kLinkTcp);
  EXPECT_EQ(link_.params.tcp_host, "10.0.0.7");
  EXPECT_EQ(link_.params.tcp_port, 4533);
  EXPECT_EQ(link_.params.serial_index, 2);
  EXPECT_EQ(link_.params.serial_baud, 115200);
}

TEST_F(PrefsDialogTest, ClockOffsetIsCutToWholeQuarterHoursTowardZero) {
  GtkWidget* wnd = open();
  for (auto [typed, kept] : {std::pair{1.3, 1.25}, {-1.3, -1.25}, {0.2, 0.0}, {5.75, 5.75}}) {
    Set_Adjust(wnd, "!Offset UTC time (hours)", "%f", typed);
    gui_flush();
    EXPECT_FLOAT_EQ(settings_.hour_offset, static_cast<float>(kept)) << typed;
    EXPECT_FLOAT_EQ(Get_Adjust(wnd, "!Offset UTC time (hours)"), static_cast<float>(kept)) << typed;
  }
}

// The helpers look an id up with Find_Top_Widget first and fall back to Find_Widget. An id found
// by neither counts as hidden and insensitive, so a missing widget fails the checks that expect it
// on.
TEST_F(PrefsDialogTest, RotorTypeSwitchesTheControlsOfEachMount) {
  GtkWidget* wnd = open();
  auto visible = [&](const char* id) {
    GtkWidget* w = Find_Top_Widget(wnd, id);
    if (!w) w = Find_Widget(wnd, id);
    return w && GTK_WIDGET_VISIBLE(w);
  };
  auto sensitive = [&](const char* id) {
    GtkWidget* w = Find_Top_Widget(wnd, id);
    if (!w) w = Find_Widget(wnd, id);
    return w && GTK_WIDGET_SENSITIVE(w);
  };
  const char* xy_shown[] = {"Dish at:", "  Y  /  X  ", "east/west", "north/south", "X=0: ", "Y=0: "};
  const char* ea_shown[] = {"Prevent high rotation speed azimut:", "No pass flip/Do Flip if:", "max. elev pass >",
                            "Interpolate during elev >="};
  const char* xy_sense[] = {"!X pos:", "!Y pos:", "!Wait X:", "!Wait Y:", "!Offset X", "!Offset Y", "DiSEqC config"};
  const char* ea_sense[] = {"!E pos:", "!A pos:", "!Offset Elev", "!Offset Azim"};
  // The sequence false, true, false switches to X-Y and back, so both directions of the switch are
  // checked.
  for (bool xy : {false, true, false}) {
    SCOPED_TRACE(xy ? "X-Y" : "Elev-Azim");
    Set_Button(wnd, "Elev-Azim/ X-Y ", xy);
    gui_flush();
    EXPECT_EQ(settings_.rotortype_xy, xy);
    for (const char* id : xy_shown) EXPECT_EQ(visible(id), xy) << id;
    for (const char* id : ea_shown) EXPECT_EQ(visible(id), !xy) << id;
    for (const char* id : xy_sense) EXPECT_EQ(sensitive(id), xy) << id;
    for (const char* id : ea_sense) EXPECT_EQ(sensitive(id), !xy) << id;
  }
  // The flip spins follow "No pass flip/Do Flip if:".
  EXPECT_FALSE(sensitive("max. elev pass >"));
  Set_Button(wnd, "No pass flip/Do Flip if:", TRUE);
  EXPECT_TRUE(sensitive("max. elev pass >"));
  EXPECT_TRUE(sensitive("Interpolate during elev >="));
}

// Inside the block TARVEX_COM3 names a device. The device path is also copied into the link, so
// the test can see that choosing a port number clears it in both places.
TEST_F(PrefsDialogTest, PortLimitsAndLinkChoices) {
  GtkWidget* wnd = open();
  {
    // The name shown is the device the port opens; choosing a number replaces a
    // device path the port was set to.
    tarvex::test::EnvGuard com3("TARVEX_COM3", "/dev/pts/63");
    settings_.port_device = "/dev/serial/by-id/usb-Rotor-if00";
    link_.params.serial_device = settings_.port_device;
    // Port 3 in the spin is stored as index 2. The shown port name is the device that TARVEX_COM3
    // names.
    Set_Adjust(wnd, "!UART portnr  ", "%d", 3);
    EXPECT_EQ(settings_.portnr, 2);
    EXPECT_EQ(settings_.port_device, "");
    EXPECT_EQ(link_.params.serial_device, "");
    EXPECT_STREQ(Get_Entry(wnd, "!portname"), "/dev/pts/63");
  }

  // "Set lim HH390" sets the limit in steps for the current deg2step. The degrees shown are the
  // steps divided by deg2step, cut down: 1279 / 16 is 79.9 and is shown as 79, and 728 / 8 is 91.
  // Going the other way, 10 degrees at deg2step 8 gives 80 steps.
  for (auto [d2s, limit, deg] : {std::tuple{16, 1279, 79}, {8, 728, 91}}) {
    Set_Adjust(wnd, "deg2step", "%d", d2s);
    Set_Button(wnd, "Set lim HH390", TRUE);
    EXPECT_EQ(settings_.diseqc_limit, limit) << d2s;
    EXPECT_EQ(Get_Adjust(wnd, "!Limit"), limit);
    EXPECT_EQ(Get_Adjust(wnd, "!Limit deg"), deg);
  }
  Set_Adjust(wnd, "!Limit deg", "%d", 10);
  EXPECT_EQ(settings_.diseqc_limit, 80);
  EXPECT_EQ(Get_Adjust(wnd, "!Limit"), 80);

  settings_.portnr = 4;
  Set_Button(wnd, "Use serial/COM", TRUE);
  EXPECT_TRUE(settings_.serial);
  EXPECT_EQ(link_.params.link_type, tarvex::kLinkSerial);
  // Remote calculation also switches ethernet on and serial off, and the link becomes TCP.
  // Choosing rotctld switches ethernet and remote calculation off.
  Set_Button(wnd, "Use remote SGP4-calc.", TRUE);
  EXPECT_FALSE(settings_.serial);
  EXPECT_TRUE(settings_.ethernet);
  EXPECT_TRUE(settings_.calc_remote);
  EXPECT_EQ(link_.params.link_type, tarvex::kLinkTcp);
  Set_Button(wnd, "Use rotctld", TRUE);
  EXPECT_TRUE(settings_.rotctld);
  EXPECT_FALSE(settings_.ethernet || settings_.calc_remote);
  EXPECT_EQ(link_.params.link_type, tarvex::kLinkRotctld);
  Set_Button(wnd, "None of below", TRUE);
  EXPECT_FALSE(settings_.ethernet || settings_.calc_remote || settings_.serial || settings_.rotctld);
  // The port records one flag for each of the four link choices made here, and only the
  // remote-calculation choice records true.
  EXPECT_EQ(link_.params.link_type, tarvex::kLinkRotctld) << "switching all off keeps the link type";
  EXPECT_EQ(sat_uploaded_, (std::vector<bool>{false, true, false, false}));

  // Choosing an alternative IP copies it into "!IP" and eth_ip. A port above what the file can
  // hold is refused, and eth_port keeps its default "23".
  Set_Button(wnd, "Use IP1", TRUE);  // an empty alternative empties "!IP"
  Set_Entry1(wnd, "!IP4", "172.16.0.9");
  Set_Button(wnd, "Use IP4", TRUE);
  EXPECT_EQ(settings_.eth_ip, "172.16.0.9");
  Set_Entry1(wnd, "!Port", "99999");
  EXPECT_EQ(settings_.eth_port, "23") << "a port the file cannot hold is not stored";
}

// Remote calculation needs the controller's own protocol: with a rotctld link in use
// it cannot be chosen.
TEST_F(PrefsDialogTest, RemoteCalculationIsInsensitiveWithARotctldLink) {
  // The steps are done in order, and "None of below" keeps the rotctld link type, so the button
  // stays insensitive after it. The dialog is then rebuilt on settings that already name a rotctld
  // link, to check that it starts insensitive and not only after a toggle.
  GtkWidget* wnd = open();
  auto remote_sensitive = [&] { return GTK_WIDGET_IS_SENSITIVE(Find_Widget(wnd, "Use remote SGP4-calc.")) != 0; };
  struct Step {
    const char* on;
    bool sensitive;
  };
  for (const Step& step : {Step{"Use ethernet", true}, Step{"Use rotctld", false}, Step{"None of below", false},
                           Step{"Use serial/COM", true}}) {
    Set_Button(wnd, step.on, TRUE);
    EXPECT_EQ(remote_sensitive(), step.sensitive) << step.on;
  }
  // The dialog is destroyed so that open() builds a new one from the changed settings and link
  // parameters.
  gtk_widget_destroy(wnd);
  settings_.serial = settings_.ethernet = settings_.calc_remote = false;
  settings_.rotctld = true;
  link_.params = tarvex::link_params_from_settings(settings_);
  wnd = open();
  EXPECT_FALSE(remote_sensitive());
}

// enabled_ starts false from SetUp. The refusal shows a box and does not count as an opening; once
// output is on, the same button is counted by the port as opening the HW window.
TEST_F(PrefsDialogTest, HwSettingsNeedsAnOpenConnection) {
  GtkWidget* wnd = open();
  Set_Button(wnd, "HW settings", TRUE);
  ASSERT_EQ(sink_.boxes.size(), 1u);
  EXPECT_EQ(sink_.boxes[0], (std::pair<std::string, std::string>{"Error", "Open connection!\n(main window, click 'Disabled')"}));
  EXPECT_EQ(hw_opened_, 0);
  enabled_ = true;
  Set_Button(wnd, "HW settings", TRUE);
  EXPECT_EQ(hw_opened_, 1);
}

// weather.txt is written before the dialog opens, so it is found through the sandbox directories.
// geo.txt is written only after its name is entered, so the path shown for it comes from pressing
// Search, which resolves the name again.
TEST_F(PrefsDialogTest, FilesPageShowsTheResolvedPaths) {
  box_.write("weather.txt", "");
  GtkWidget* wnd = open();
  EXPECT_EQ(std::string(Get_Entry(wnd, "!fnkeps0")), box_.path("weather.txt"));
  EXPECT_STREQ(Get_Entry(wnd, "!fnkeps2"), "Not found");
  Set_Entry1(wnd, "!Kepler file2", "geo.txt");
  box_.write("geo.txt", "");
  Set_Button(wnd, "Search", TRUE);
  EXPECT_EQ(std::string(Get_Entry(wnd, "!fnkeps2")), box_.path("geo.txt"));
  EXPECT_EQ(std::string(Get_Entry(wnd, "Used preference file")), box_.path("tarvex.ini"));
}

TEST_F(PrefsDialogTest, SetUserLocationFillsTheObserverFromTheChosenPlace) {
  box_.write("cities.gpx", Sandbox::read(std::string(TARVEX_TEST_DATA) + "/places/cities.gpx"));
  // The places file is copied into the sandbox, but it is only used once "Locations" names it.
  GtkWidget* wnd = open();
  // No places file configured: the error says where to set one.
  Set_Button(wnd, "!Cities", TRUE);
  ASSERT_EQ(sink_.boxes.size(), 1u);
  EXPECT_EQ(sink_.boxes[0].second, "No places file is set: enter one under \"Locations\" on the page \"Files\".");

  Set_Entry1(wnd, "!Locations  ", "cities.gpx");
  Set_Button(wnd, "!Cities", TRUE);
  gui_flush();
  ASSERT_EQ(sink_.boxes.size(), 1u);
  // The places window is looked up by its empty title.
  GtkWidget* places = Find_Window(main_, "");
  ASSERT_NE(places, nullptr);
  GtkWidget* list = Find_Widget(places, "Places");
  ASSERT_TRUE(list && GTK_IS_CLIST(list));
  EXPECT_EQ(GTK_CLIST(list)->rows, 6);
  Set_Button(places, "Set User location", TRUE);
  ASSERT_EQ(sink_.boxes.size(), 2u);
  EXPECT_EQ(sink_.boxes[1], (std::pair<std::string, std::string>{"Warning", "Nothing slected"}));

  // Choosing Reykjavik fills the observer's name and position. The position is stored in radians
  // and compared in degrees within 1e-3, and the dialog's name entry shows the new name.
  gtk_clist_select_row(GTK_CLIST(list), 2, 0);  // Reykjavik, attributes on their own lines
  Set_Button(places, "Set User location", TRUE);
  gui_flush();
  EXPECT_EQ(settings_.observer_name, "Reykjavik");
  EXPECT_NEAR(tarvex::rad_to_deg(settings_.observer.lat), 64.146582, 1e-3);
  EXPECT_NEAR(tarvex::rad_to_deg(settings_.observer.lon), -21.942635, 1e-3);
  EXPECT_STREQ(Get_Entry(wnd, "!Name       "), "Reykjavik");
  gtk_widget_destroy(places);
}

// Depth-first search through the containers for the first notebook. The loop stops at the first
// find, and the child list that gtk_container_get_children returns is freed here.
GtkWidget* find_notebook(GtkWidget* w) {
  if (GTK_IS_NOTEBOOK(w)) return w;
  if (!GTK_IS_CONTAINER(w)) return nullptr;
  GtkWidget* found = nullptr;
  GList* kids = gtk_container_get_children(GTK_CONTAINER(w));
  for (GList* l = kids; l && !found; l = l->next) found = find_notebook(GTK_WIDGET(l->data));
  g_list_free(kids);
  return found;
}

TEST_F(PrefsDialogTest, EightPagesInOrder) {
  GtkWidget* wnd = open();
  GtkWidget* nb = find_notebook(wnd);
  ASSERT_NE(nb, nullptr);
  const char* pages[] = {"Observator", "Run options", "Rotorconfig", "UART/Ethernet", "Files", "Ext programs",
                         "Colours, windows etc.", "Radio"};
  // order[i] is the tab number of pages[i], so the tabs run Observator, Rotorconfig, Files, Run
  // options, UART/Ethernet, Ext programs, Colours and Radio. Each page is shown in turn and
  // captured as prefs_<tab>.
  const int order[] = {0, 3, 1, 4, 2, 5, 6, 7};
  EXPECT_EQ(gtk_notebook_get_n_pages(GTK_NOTEBOOK(nb)), 8);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(Notebook_Get_Tabnr(nb, pages[i]), order[i]) << pages[i];
    gtk_notebook_set_current_page(GTK_NOTEBOOK(nb), order[i]);
    gui_screenshot(wnd, ("prefs_" + std::to_string(order[i])).c_str());
  }
}

// The serial devices the port search finds are offered by path: picking one sets the
// port to that device, a number set afterwards takes the port back from it.
TEST_F(PrefsDialogTest, SerialDevicesOfferedByPath) {
  // TARVEX_COM1 points at a file in the sandbox, so the port search has a device to offer by its
  // path.
  const std::string device = box_.path("ttyROTOR");
  box_.write("ttyROTOR", "");
  tarvex::test::EnvGuard com1("TARVEX_COM1", device);
  GtkWidget* wnd = open();
  GtkWidget* menu = Find_Widget(wnd, "!Serial device");
  ASSERT_NE(menu, nullptr);
  GtkTreeModel* items = gtk_combo_box_get_model(GTK_COMBO_BOX(menu));
  int found = -1, n = 0;
  GtkTreeIter it;
  // Walks the combo's items by column 0 and frees each string that gtk_tree_model_get returns.
  // found must be above 0, because item 0 is what the combo goes back to when a port number is
  // chosen.
  for (gboolean ok = gtk_tree_model_get_iter_first(items, &it); ok; ok = gtk_tree_model_iter_next(items, &it), ++n) {
    gchar* text = nullptr;
    gtk_tree_model_get(items, &it, 0, &text, -1);
    if (text && device == text) found = n;
    g_free(text);
  }
  ASSERT_GT(found, 0) << "the device TARVEX_COM1 names is offered";
  gtk_combo_box_set_active(GTK_COMBO_BOX(menu), found);
  gui_flush();
  EXPECT_EQ(settings_.port_device, device);
  EXPECT_EQ(link_.params.serial_device, device);
  EXPECT_EQ(Get_Entry(wnd, "!portname"), device);
  Set_Adjust(wnd, "!UART portnr  ", "%d", 2);
  EXPECT_EQ(settings_.port_device, "");
  EXPECT_EQ(gtk_combo_box_get_active(GTK_COMBO_BOX(menu)), 0);
}

// "Localtime_UTCOffset: auto" has its check: on, the system's zone is shown and the
// offset spin, which stands for a fixed zone, is greyed; the save writes "auto".
TEST_F(PrefsDialogTest, PresentedTimeInTheSystemZone) {
  // format_pref_file is checked directly without saving. It writes "key : value" lines, the form
  // that file_values splits.
  GtkWidget* wnd = open();
  const char* check = "Presented time: the system's zone, with daylight saving";
  ASSERT_NE(Find_Widget(wnd, check), nullptr);
  EXPECT_FALSE(settings_.localtime_auto);
  Set_Button(wnd, check, TRUE);
  gui_flush();
  EXPECT_TRUE(settings_.localtime_auto);
  EXPECT_FALSE(GTK_WIDGET_IS_SENSITIVE(Find_Widget(wnd, "!Presented time: offset UTC ")));
  EXPECT_NE(tarvex::format_pref_file(settings_).find("Localtime_UTCOffset : auto\n"), std::string::npos);
  Set_Button(wnd, check, FALSE);
  gui_flush();
  EXPECT_FALSE(settings_.localtime_auto);
  EXPECT_TRUE(GTK_WIDGET_IS_SENSITIVE(Find_Widget(wnd, "!Presented time: offset UTC ")));
}

}  // namespace
