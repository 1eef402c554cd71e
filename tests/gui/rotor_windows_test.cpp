// "HW Preferences" and "Debug" under X against the controller simulator, over loopback
// TCP and over a pseudo-terminal.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <string>
#include <utility>
#include <vector>

#include "gui/gui_support.h"
#include "orbit/angles.h"
#include "platform/timing.h"
#include "prefs/pref_load.h"
#include "prefs/pref_table.h"
#include "qwid/qwid.h"
#include "rotor/gui/debug_window.h"
#include "rotor/gui/hwprefs_window.h"
#include "rotor/rotor_position.h"
#include "station/tracking.h"
#include "rotor/rotor_test_support.h"
#include "station/run.h"
#include "support/recording_port.h"

namespace {

using tarvex::test::RecordingPort;
using tarvex::test::RecordingSink;
using namespace tarvex::gui;
using tarvex::test::ScopedEnv;
using tarvex::test::Sim;
using Prefs = std::vector<std::pair<std::string, std::string>>;

// Runs the main loop until `busy` says the exchange is over (or 20 s have passed).
template <class Busy>
void wait_while(Busy busy) {
  // The deadline is 20 s on the monotonic clock. Running out of time ends the loop without failing
  // anything, so the caller's expectations that follow are what report a stalled exchange.
  const std::int64_t end = tarvex::monotonic_ms() + 20000;
  while (busy() && tarvex::monotonic_ms() < end) {
    // gui_flush lets pending GTK work and timers run. The 2 ms sleep between rounds keeps the loop
    // from spinning while the simulator answers.
    gui_flush();
    g_usleep(2000);
  }
  // One last flush so that updates from the final round reach the widgets before the caller reads
  // them.
  gui_flush();
}

// Depth-first search that returns the first GtkNotebook at or under w. A widget that is neither a
// notebook nor a container ends its branch with nullptr.
GtkWidget* find_notebook(GtkWidget* w) {
  if (GTK_IS_NOTEBOOK(w)) return w;
  if (!GTK_IS_CONTAINER(w)) return nullptr;
  GtkWidget* found = nullptr;
  // gtk_container_get_children hands back a new list, which g_list_free releases below. The
  // `!found` test stops the walk at the first hit.
  GList* kids = gtk_container_get_children(GTK_CONTAINER(w));
  for (GList* l = kids; l && !found; l = l->next) found = find_notebook(GTK_WIDGET(l->data));
  g_list_free(kids);
  return found;
}

std::string entry(GtkWidget* wnd, const std::string& id) {
  const char* t = Get_Entry(wnd, id.c_str());
  return t ? t : "<none>";
}

class RotorWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tarvex::build_pref_defaults(settings_);
    tarvex::to_internal_units(settings_);
    main_ = Create_Window(nullptr, 0, 0, "main window stand-in", nullptr);
    // A 50 ms read wait keeps each exchange short. The many-settings test raises it.
    link_.set_read_wait_ms(50);
  }
  void TearDown() override {
    while (GtkWidget* w = Next_window(main_)) gtk_widget_destroy(w);
    gtk_widget_destroy(main_);
    gui_flush();
    link_.link_close();
  }

  // Points the ethernet link at the simulator's loopback port and rebuilds the link parameters
  // from the settings. The ASSERT inside a void helper only leaves this helper, not the test.
  void use_tcp() {
    settings_.ethernet = true;
    settings_.eth_ip = "127.0.0.1";
    settings_.eth_port = std::to_string(sim_.port());
    link_.params = tarvex::link_params_from_settings(settings_);
    ASSERT_EQ(link_.link_open(), 0);
  }
  // The tests set the environment variable TARVEX_COM followed by index+1 to the simulator's
  // pseudo-terminal before calling this: index 4 goes with TARVEX_COM5, index 6 with TARVEX_COM7.
  void use_pty(int index) {
    settings_.serial = true;
    settings_.portnr = index;
    link_.params = tarvex::link_params_from_settings(settings_);
    ASSERT_EQ(link_.link_open(), 0);
  }

  Sim sim_;
  tarvex::Run run_;
  // These references bind into run_ during construction. They rely on run_ being declared above
  // them, since members are initialised in declaration order.
  tarvex::Settings& settings_ = run_.settings();
  tarvex::AppState& app_ = run_.app();
  RecordingSink sink_;
  tarvex::LineLink& link_ = run_.link;
  tarvex::PollShared& polls_ = run_.polls;
  tarvex::TrackingCycle& cycle_ = run_.cycle;
  // The port records into sink_, so sink_ has to be declared before it.
  RecordingPort port_{sink_};
  GtkWidget* main_ = nullptr;
  // enabled_ aliases the port's output flag. Clearing it makes the window ask for the connection
  // to be opened.
  bool& enabled_ = port_.output;
};

class HwPrefsTest : public RotorWindowTest {
 protected:
  // The flush lets the window settle before a test touches its controls.
  GtkWidget* open() {
    GtkWidget* w = hw_prefs_window(run_, port_, main_);
    gui_flush();
    return w;
  }
  // Sets the named button, then runs the loop until hw_prefs_polling reports no exchange. A
  // download, upload or save has therefore finished, or 20 s have gone, when this returns.
  void press(GtkWidget* wnd, const char* id) {
    Set_Button(wnd, id, TRUE);
    wait_while([&] { return hw_prefs_polling(wnd); });
  }
  // The rows as name=value, with a "*" behind the checked ones.
  std::vector<std::string> rows(GtkWidget* wnd) {
    std::vector<std::string> out;
    // Row n exists while a widget "!nWAT" exists: "!nWAT" holds the name, "!nVIS" the value and
    // "!nSEL" the check. For example, row 1 named speed with value 10 and checked gives
    // "speed=10*".
    for (int n = 1; Find_Widget(wnd, ("!" + std::to_string(n) + "WAT").c_str()); ++n) {
      const std::string k = std::to_string(n);
      out.push_back(entry(wnd, "!" + k + "WAT") + "=" + entry(wnd, "!" + k + "VIS") +
                    (Get_Button(wnd, ("!" + k + "SEL").c_str()) ? "*" : ""));
    }
    return out;
  }
};

TEST_F(HwPrefsTest, DownloadUploadForcedAndRememberedChecksOverTcp) {
  use_tcp();
  sim_.engine().set_prefs({{"speed", "10"}, {"limit", "350"}});
  GtkWidget* wnd = open();
  press(wnd, "Download settings");
  EXPECT_EQ(rows(wnd), (std::vector<std::string>{"speed=10", "limit=350"}));

  // Checks row 1, changes its value to 12 and turns Force on. Only then is the upload pressed.
  Set_Button(wnd, "!1SEL", TRUE);
  Set_Entry1(wnd, "!1VIS", "12");
  Set_Button(wnd, "Force", TRUE);
  press(wnd, "Upload settings");
  // With Force on, the line the simulator saw starts with "!PREF:".
  EXPECT_TRUE(sim_.saw("!PREF: speed=12"));
  EXPECT_FALSE(sim_.saw("!PREF: limit=350")) << "only checked rows go";
  // The download that follows shows what the controller holds now.
  EXPECT_EQ(rows(wnd), (std::vector<std::string>{"speed=12*", "limit=350"}));

  // The controller lists the checked name at another position: it stays checked.
  sim_.engine().set_prefs({{"ssid", "rotornet"}, {"limit", "350"}, {"speed", "12"}});
  // speed moves from row 1 to row 3. Its check goes with the name, not with the row number.
  press(wnd, "Download settings");
  EXPECT_EQ(rows(wnd), (std::vector<std::string>{"ssid=rotornet", "limit=350", "speed=12*"}));
  gui_screenshot(wnd, "hwprefs");

  // Only the checked row is saved: speed with 12, while limit and ssid stay out.
  Set_Button(wnd, "Force", FALSE);
  press(wnd, "Save settings");
  wait_while([&] { return sim_.engine().saved().empty(); });  // the simulator reads in its own time
  EXPECT_TRUE(sim_.saw("SAVE: speed"));
  EXPECT_EQ(sim_.engine().saved(), (Prefs{{"speed", "12"}}));
  EXPECT_EQ(sink_.console_text, "SAVE: speed\n");
  EXPECT_EQ(entry(wnd, "!message"), "12: SAVE: speed");
}

TEST_F(HwPrefsTest, DownloadOverThePseudoTerminal) {
  // ScopedEnv points TARVEX_COM5 at the simulator's pseudo-terminal for this test only.
  ScopedEnv com("TARVEX_COM5", sim_.pty());
  use_pty(4);
  sim_.engine().set_prefs({{"speed", "10"}, {"limit", "350"}});
  GtkWidget* wnd = open();
  press(wnd, "Download settings");
  EXPECT_EQ(rows(wnd), (std::vector<std::string>{"speed=10", "limit=350"}));
}

TEST_F(HwPrefsTest, NoConnectionAndBadPortLeaveTheRowsAsTheyWere) {
  use_tcp();
  sim_.engine().set_prefs({{"speed", "10"}, {"limit", "350"}});
  GtkWidget* wnd = open();
  press(wnd, "Download settings");
  // With the link closed, the download only writes a message, and the two rows from the first
  // download stay.
  link_.link_close();
  press(wnd, "Download settings");
  EXPECT_EQ(entry(wnd, "!message"), "Not connected: 127.0.0.1");
  EXPECT_EQ(rows(wnd), (std::vector<std::string>{"speed=10", "limit=350"}));

  // With output disabled, one message box appears instead of an exchange.
  enabled_ = false;
  press(wnd, "Download settings");
  ASSERT_EQ(sink_.boxes.size(), 1u);
  EXPECT_EQ(sink_.boxes[0].second, "Open connection!\n(main window, click 'Disabled')");

  enabled_ = true;
  settings_.ethernet = false;
  settings_.serial = true;
  // 30 is outside the 0 to 29 range the error box names.
  settings_.portnr = 30;
  press(wnd, "Download settings");
  ASSERT_EQ(sink_.boxes.size(), 2u);
  EXPECT_EQ(sink_.boxes[1], (std::pair<std::string, std::string>{"Error", "Unexpected port nr.: 30\n(should be >=0, <=29)"}));
  // Neither serial nor ethernet set: the message entry reports it and the rows still number two.
  settings_.serial = false;
  press(wnd, "Download settings");
  EXPECT_EQ(entry(wnd, "!message"), "? Unexpected, no uart, no ethernet?");
  EXPECT_EQ(rows(wnd).size(), 2u);
}

// A controller with more settings than rows, and then one with fewer: every old row
// goes; the ones beyond the limit are counted in the message.
TEST_F(HwPrefsTest, ManySettingsAreCutAtTheRowLimitAndEveryRowIsClearedNextTime) {
  use_tcp();
  Prefs many;
  // Settings p0, p1 and so on with their index as value, fifty more than the rows can hold. The
  // message names 200 as the limit.
  for (int i = 0; i < kHwPrefsMaxRows + 50; ++i) many.emplace_back("p" + std::to_string(i), std::to_string(i));
  sim_.engine().set_prefs(many);
  GtkWidget* wnd = open();
  // A read sequence ends after a few read waits; this reply takes a while to show.
  link_.set_read_wait_ms(tarvex::kReadWaitMs);
  press(wnd, "Download settings");
  EXPECT_EQ(rows(wnd).size(), static_cast<std::size_t>(kHwPrefsMaxRows));
  EXPECT_EQ(entry(wnd, "!message"), "50 settings not shown (at most 200)");
  // With only two settings the second time, rows beyond the second must vanish rather than keep
  // stale entries from the earlier download.
  sim_.engine().set_prefs({{"speed", "10"}, {"limit", "350"}});
  press(wnd, "Download settings");
  EXPECT_EQ(rows(wnd), (std::vector<std::string>{"speed=10", "limit=350"}));
}

TEST_F(HwPrefsTest, ALineTheControllerWouldCutIsNotSent) {
  use_tcp();
  sim_.engine().set_prefs({{"pswd", "short"}});
  GtkWidget* wnd = open();
  press(wnd, "Download settings");
  Set_Button(wnd, "!1SEL", TRUE);
  // "PREF: pswd=" is 11 characters, so with these 40 the line would be 51, above the 49 the
  // diagnostic names.
  const std::string phrase(40, 'k');
  Set_Entry1(wnd, "!1VIS", phrase.c_str());
  // Clearing what the simulator received limits the checks below to this upload.
  sim_.engine().clear_received();
  press(wnd, "Upload settings");
  // No shortened form of the line may arrive either. rfind with position 0 tests for a prefix, so
  // every received line must not start with "PREF:".
  EXPECT_FALSE(sim_.saw("PREF: pswd=" + phrase.substr(0, 38)));
  for (const std::string& l : sim_.engine().received()) EXPECT_EQ(l.rfind("PREF:", 0), std::string::npos) << l;
  EXPECT_EQ(sim_.engine().prefs(), (Prefs{{"pswd", "short"}}));
  EXPECT_NE(sink_.diags.find("not sent, longer than 49"), std::string::npos) << sink_.diags;
}

// Over a rotctld link the controller's settings cannot be written: the upload and the
// save say so before anything is sent.
TEST_F(HwPrefsTest, UploadAndSaveAreRefusedOverARotctldLink) {
  // The first download runs over plain TCP so that a row exists to check. The link then reopens as
  // rotctld on the same simulator port.
  use_tcp();
  GtkWidget* wnd = open();
  press(wnd, "Download settings");
  ASSERT_FALSE(rows(wnd).empty());
  Set_Button(wnd, "!1SEL", TRUE);
  link_.link_close();
  settings_.ethernet = false;
  settings_.rotctld = true;
  settings_.rotctld_ip = "127.0.0.1";
  settings_.rotctld_port = std::to_string(sim_.port());
  link_.params = tarvex::link_params_from_settings(settings_);
  ASSERT_EQ(link_.link_open(), 0);
  // Both buttons start from empty boxes, diagnostics, message and simulator input. Each must raise
  // exactly one Error box naming rotctld and send nothing.
  for (const char* button : {"Upload settings", "Save settings"}) {
    sim_.engine().clear_received();
    sink_.boxes.clear();
    sink_.diags.clear();
    Set_Entry1(wnd, "!message", "");
    press(wnd, button);
    ASSERT_EQ(sink_.boxes.size(), 1u) << button;
    EXPECT_EQ(sink_.boxes[0].first, "Error") << button;
    EXPECT_NE(sink_.boxes[0].second.find("rotctld"), std::string::npos) << sink_.boxes[0].second;
    EXPECT_EQ(entry(wnd, "!message"), "") << button;
    EXPECT_EQ(sink_.diags.find("Not sent over the rotctld link"), std::string::npos) << sink_.diags;
    EXPECT_TRUE(sim_.engine().received().empty()) << button;
  }
}

class DebugWindowTest : public RotorWindowTest {
 protected:
  GtkWidget* open() {
    // As the main window does: the tracking output shows "Last sent:" while it is open.
    port_.on_set_debug_open = [this](bool on) { cycle_.debug_window_open = on; };
    GtkWidget* w = debug_window(run_, port_, main_);
    gui_flush();
    return w;
  }
  // Aliases the port's record of fixed rows, checked after the window closes.
  const std::vector<bool>& fixed_row_ = port_.fixed_row;
};

TEST_F(DebugWindowTest, CommandSpeedsAndLastSentWithItsCounter) {
  use_tcp();
  GtkWidget* wnd = open();
  EXPECT_TRUE(cycle_.debug_window_open);
  EXPECT_EQ(entry(wnd, "Last sent:"), "(No commands sent yet)");
  Set_Entry1(wnd, "Command", "hello controller");
  Set_Button(wnd, "Send", TRUE);
  // Speed 25 on X goes out as "a 25"; -40 on Y as "b -40". Stop on Y sends "b 0".
  Set_Adjust(wnd, "!Speed X/Azim", "%d", 25);
  Set_Button(wnd, "Send X/Azim", TRUE);
  Set_Adjust(wnd, "!Speed Y/Elev", "%d", -40);
  Set_Button(wnd, "Send Y/Elev", TRUE);
  Set_Button(wnd, "Stop Y/Elev", TRUE);
  // The label is read straight after the clicks, before waiting for the simulator to receive all
  // four lines.
  EXPECT_EQ(entry(wnd, "Last sent:"), tarvex::last_sent_text("b 0", 3));
  wait_while([&] { return sim_.engine().received().size() < 4; });
  EXPECT_EQ(sim_.engine().received(), (std::vector<std::string>{"hello controller", "a 25", "b -40", "b 0"}));
  // Only the typed command is echoed to the console. The speed and stop commands are not.
  EXPECT_EQ(sink_.console_text, "Send hello controller\n");
  EXPECT_EQ(cycle_.output.last_sent_count, 4);
}

TEST_F(DebugWindowTest, CommandOverThePseudoTerminal) {
  ScopedEnv com("TARVEX_COM7", sim_.pty());
  use_pty(6);
  GtkWidget* wnd = open();
  Set_Entry1(wnd, "Command", "over the cable");
  Set_Button(wnd, "Send", TRUE);
  wait_while([&] { return !sim_.saw("over the cable"); });
  EXPECT_TRUE(sim_.saw("over the cable"));
  EXPECT_EQ(entry(wnd, "Last sent:"), tarvex::last_sent_text("over the cable", 0));
}

TEST_F(DebugWindowTest, ForcingAndEastWestLastOnlyWhileTheWindowIsOpen) {
  // No link is opened: these controls only change application state.
  GtkWidget* wnd = open();
  Set_Button(wnd, "force west", TRUE);
  EXPECT_EQ(app_.ew_mode, 'w');
  Set_Button(wnd, "Sat pos.", TRUE);
  EXPECT_EQ(app_.force_output, 1);
  Set_Adjust(wnd, "^Forced lon ", "%d", -75);
  Set_Adjust(wnd, "^Forced lat ", "%d", 40);
  // Degrees entered in the window are stored as radians in floats. Rotor forcing also copies
  // azimuth and elevation into forced_x and forced_y.
  EXPECT_FLOAT_EQ(app_.fixed_point.lon, static_cast<float>(tarvex::deg_to_rad(-75)));
  EXPECT_FLOAT_EQ(app_.fixed_point.lat, static_cast<float>(tarvex::deg_to_rad(40)));
  Set_Button(wnd, "Rotor", TRUE);
  EXPECT_EQ(app_.force_output, 0);
  EXPECT_EQ(app_.rotor_forced, 1);
  Set_Adjust(wnd, "^Forced X/AZIM ", "%f", 123.4);
  Set_Adjust(wnd, "^Forced Y/ELEV ", "%f", 45.5);
  EXPECT_FLOAT_EQ(app_.forced_azim, static_cast<float>(tarvex::deg_to_rad(123.4)));
  EXPECT_FLOAT_EQ(app_.forced_x, app_.forced_azim);
  EXPECT_FLOAT_EQ(app_.forced_elev, static_cast<float>(tarvex::deg_to_rad(45.5)));
  EXPECT_FLOAT_EQ(app_.forced_y, app_.forced_elev);
  Set_Adjust(wnd, "Increment", "%f", 5.0);
  // Increment sets the step of the forced Y/ELEV adjustment.
  EXPECT_FLOAT_EQ(qwid_get_adjustment(Find_Widget(wnd, "^Forced Y/ELEV "))->step_increment, 5.0f);
  // Closing the window undoes the forcing: east/west mode and rotor forcing return to 0, and the
  // cycle learns the window closed.
  gtk_widget_destroy(wnd);
  gui_flush();
  EXPECT_EQ(app_.ew_mode, 0);
  EXPECT_EQ(app_.rotor_forced, 0);
  EXPECT_FALSE(cycle_.debug_window_open);
  EXPECT_EQ(fixed_row_, (std::vector<bool>{true, false, false}));
}

// "Get rotor status" against a controller that never answers runs its hundred ticks
// beside the main loop: a redraw asked for during the exchange is done within a tick
// (one read wait), the progress moves, and "Stop status" ends the exchange.
TEST_F(DebugWindowTest, StatusExchangeWithASilentControllerLeavesTheWindowAnswering) {
  rotor_sim::Faults silent;
  // A silent simulator never answers, so the status exchange runs through all its ticks unless
  // stopped.
  silent.silent = true;
  sim_.engine().set_faults(silent);
  use_tcp();
  // 200 ms per read wait makes each tick long enough to tell a prompt redraw from one held back by
  // the exchange.
  link_.set_read_wait_ms(200);
  GtkWidget* wnd = open();
  // Records only the first expose: whether an exchange was running and the tick count at that
  // moment.
  struct Seen {
    tarvex::PollShared* polls;
    GtkWidget* wnd;
    bool exposed = false;
    bool during_exchange = false;
    int tick = -1;
  } seen{&polls_, wnd};
  // The unary plus turns the capture-free lambda into a plain function pointer for G_CALLBACK.
  // Returning FALSE lets normal drawing go on.
  const gulong id = g_signal_connect(wnd, "expose-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer p) -> gboolean {
    auto* s = static_cast<Seen*>(p);
    if (!s->exposed) {
      s->exposed = true;
      s->during_exchange = debug_window_polling(s->wnd);
      s->tick = s->polls->ticks;
    }
    return FALSE;
  }), &seen);
  Set_Button(wnd, "Get rotor status", TRUE);
  // While polling, "Get rotor status" is greyed out and "Stop status" is live. Stopping swaps them
  // back.
  ASSERT_TRUE(debug_window_polling(wnd));
  EXPECT_FALSE(GTK_WIDGET_IS_SENSITIVE(Find_Widget(wnd, "Get rotor status")));
  EXPECT_TRUE(GTK_WIDGET_IS_SENSITIVE(Find_Widget(wnd, "Stop status")));
  while (debug_window_polling(wnd) && polls_.ticks < 2) g_main_context_iteration(nullptr, TRUE);
  // The redraw is asked for only after at least two ticks have passed, so it lands in the middle
  // of the exchange.
  const int asked_at = polls_.ticks;
  gtk_widget_queue_draw(wnd);
  while (!seen.exposed && debug_window_polling(wnd)) g_main_context_iteration(nullptr, TRUE);
  g_signal_handler_disconnect(wnd, id);
  ASSERT_TRUE(seen.exposed);
  EXPECT_TRUE(seen.during_exchange);
  // At most one tick may pass between asking for the redraw and the expose.
  EXPECT_LE(seen.tick - asked_at, 1);
  GtkWidget* bar = Find_Widget(wnd, "!status progress");
  ASSERT_NE(bar, nullptr);
  // The progress bar has moved but not finished: strictly between 0 and 1.
  EXPECT_GT(gtk_progress_bar_get_fraction(GTK_PROGRESS_BAR(bar)), 0.0);
  EXPECT_LT(gtk_progress_bar_get_fraction(GTK_PROGRESS_BAR(bar)), 1.0);

  Set_Button(wnd, "Stop status", TRUE);
  EXPECT_FALSE(debug_window_polling(wnd));
  // Stopping clears the shared poll owner and tick count and resets the bar to 0.
  EXPECT_EQ(polls_.owner, 0);
  EXPECT_EQ(polls_.ticks, 0);
  EXPECT_TRUE(GTK_WIDGET_IS_SENSITIVE(Find_Widget(wnd, "Get rotor status")));
  EXPECT_FALSE(GTK_WIDGET_IS_SENSITIVE(Find_Widget(wnd, "Stop status")));
  EXPECT_EQ(gtk_progress_bar_get_fraction(GTK_PROGRESS_BAR(bar)), 0.0);
  EXPECT_TRUE(sim_.saw("gs"));
}

TEST_F(DebugWindowTest, StatusConfigAndTheRemotePage) {
  use_tcp();
  GtkWidget* wnd = open();
  Set_Button(wnd, "Calibrate", TRUE);
  // Waiting for "cal" keeps the calibrate command from mixing with the status exchange that
  // follows.
  wait_while([&] { return !sim_.saw("cal"); });
  Set_Button(wnd, "Get rotor status", TRUE);
  wait_while([&] { return debug_window_polling(wnd); });
  EXPECT_EQ(entry(wnd, "AX"), "ready");
  EXPECT_EQ(entry(wnd, "EY"), "ready");
  EXPECT_EQ(entry(wnd, "axcnt"), "1200");
  EXPECT_EQ(entry(wnd, "eycnt"), "800");
  gui_screenshot(wnd, "debug_rotorctrl");

  Set_Button(wnd, "Get rotor config", TRUE);
  wait_while([&] { return debug_window_polling(wnd); });
  GtkWidget* specs = Find_Window(main_, "Rotor specs");
  ASSERT_NE(specs, nullptr);
  const std::string text = Get_Text(gtk_widget_get_parent(Find_Widget(specs, "text")));
  EXPECT_EQ(text, " Release 1.7.3\n ax range -20..380\n ey range -20..200\n max speed 100\n");

  // "get pos" fills its entries without any waiting loop.
  Set_Button(wnd, "get pos", TRUE);
  EXPECT_EQ(entry(wnd, "!subsat"), "52.1 , 5.2");
  EXPECT_EQ(entry(wnd, "!speed"), "12 , -3");
  EXPECT_EQ(entry(wnd, "!Date"), "2024-05-01");
  EXPECT_EQ(entry(wnd, "!Time"), "12:00:00");
  gui_screenshot(specs, "rotor_specs");
  // Page 1 of the notebook is the remote page shown in the screenshot.
  gtk_notebook_set_current_page(GTK_NOTEBOOK(find_notebook(wnd)), 1);
  gui_screenshot(wnd, "debug_remote");
  Set_Button(wnd, "WiFi info", TRUE);
  ASSERT_FALSE(sink_.boxes.empty());
  EXPECT_EQ(sink_.boxes.back(), (std::pair<std::string, std::string>{"WiFi", "IP: 192.168.4.1\nPWR: -61 dBm\nPWR: channel 6"}));
  Set_Button(wnd, "Track", TRUE);
  // Calibrate turns Track off. The simulator then sees run_calc=1 followed by run_calc=0.
  Set_Button(wnd, "calibrate", TRUE);
  EXPECT_FALSE(Get_Button(wnd, "Track"));
  wait_while([&] { return !sim_.saw("run_calc=0"); });
  EXPECT_TRUE(sim_.saw("run_calc=1"));
  EXPECT_TRUE(sim_.saw("run_calc=0"));

  // With the link closed, "download refpos" writes its error into the response entry.
  link_.link_close();
  Set_Button(wnd, "download refpos", TRUE);
  EXPECT_EQ(entry(wnd, "!response"), "ERR : Eth not opened!");
}

}  // namespace
