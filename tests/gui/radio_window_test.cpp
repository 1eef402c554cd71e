// "Radio" under X, opened from the main window's menu on the bundled station, against
// Debian's rigctld with its dummy rig, over NOAA 19's pass of 2018-01-21.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cmath>
#include <string>

#include "app/main_window.h"
#include "app/window_wiring.h"
#include "gui/gui_support.h"
#include "orbit/look.h"
#include "orbit/timeconv.h"
#include "station/app_state.h"
#include "qwid/qwid.h"
#include "radio/gui/radio_window.h"
#include "support/main_window_station.h"
#include "support/real_rigctld.h"
#include "support/sandbox.h"

namespace tarvex {
namespace {

constexpr std::int64_t kMidPass = 1516506300;  // 2018-01-21 03:45:00

class RadioWindowTest : public test::MainWindowStation {
 protected:
  std::string text(GtkWidget* w, const char* id) {
    const char* t = Get_Entry(w, id);
    return t ? t : "<none>";
  }
  // 137.1 MHz shifted for the followed satellite at `unix`.
  double expected(std::int64_t unix, double offset) {
    const Satellite* f = followed_sat(app());
    double range = 0, closing = 0;
    EXPECT_TRUE(f && true_range(unix_to_tm(unix), f->kepler, s().observer, range, closing));
    return std::round(137100000.0 * (1 + closing / kLightKms) + offset);
  }
  void at(std::int64_t unix) {
    gui::main_window_set_time(*mw_, unix, 0);
    gui_flush();
    gui::radio_window_refresh(radio_);
  }
  void press(const char* id) {
    GtkWidget* b = Find_Widget(radio_, id);
    ASSERT_NE(b, nullptr) << id;
    if (GTK_IS_TOGGLE_BUTTON(b)) Set_Button(radio_, id, !Get_Button(radio_, id));
    else gtk_button_clicked(GTK_BUTTON(b));
    gui_flush();
  }
  test::Sandbox box_;
  GtkWidget* radio_ = nullptr;
};

TEST_F(RadioWindowTest, TunesTheDummyRigAndShowsWhatItDid) {
  test::RealRigctld rig;
  ASSERT_TRUE(rig.up());
  // The frequency file is made beside the preference file: here a sandbox, not data/.
  app().pref_path = box_.path("tarvex.ini");
  s().radio_port = std::to_string(rig.port());
  create_main_window();
  gui::wire_windows(*mw_, run_);
  GtkWidget* item = Find_Widget(wnd_, "Predict/Radio...");
  ASSERT_NE(item, nullptr);
  ASSERT_TRUE(GTK_WIDGET_SENSITIVE(item));
  gtk_menu_item_activate(GTK_MENU_ITEM(item));
  gui_flush();
  radio_ = Find_Window(wnd_, "Radio");
  ASSERT_NE(radio_, nullptr);
  EXPECT_EQ(text(radio_, "!link"), "off");

  SatId noaa19 = kNoSat;
  for (const Satellite& sat : app().sats)
    if (sat.name == "NOAA 19") noaa19 = sat.id;
  ASSERT_NE(noaa19, kNoSat);
  run_.follow(noaa19);
  // Off, with "Run" off, it shows the followed satellite and what it would tune.
  at(kMidPass - 60);
  EXPECT_EQ(text(radio_, "!sat"), "NOAA 19");
  EXPECT_EQ(text(radio_, "!down"), "137100000");
  EXPECT_NE(text(radio_, "!dopp down"), "-");
  EXPECT_EQ(text(radio_, "!set down"), "-");
  EXPECT_EQ(text(radio_, "!link"), "off");
  press("Engaged");
  EXPECT_TRUE(s().radio);
  at(kMidPass);
  EXPECT_EQ(text(radio_, "!sat"), "NOAA 19");
  EXPECT_EQ(text(radio_, "!down"), "137100000");
  EXPECT_EQ(text(radio_, "!mode"), "FM");
  EXPECT_NE(text(radio_, "!link").find(" open"), std::string::npos) << text(radio_, "!link");
  const double set = expected(kMidPass, 0);
  EXPECT_EQ(text(radio_, "!set down"), std::to_string(static_cast<long long>(set)));
  EXPECT_EQ(test::rig_frequency(rig.port()), set);
  EXPECT_EQ(text(radio_, "!dopp down"), (set >= 137100000 ? "+" : "") + std::to_string(static_cast<long long>(set - 137100000)));
  // The status block shows the same shift beside the ppm.
  const std::string hz = text(wnd_, "^Dopp [Hz]");
  EXPECT_NEAR(std::stod(hz), set - 137100000, 1.0) << hz;
  EXPECT_TRUE(box_.read(box_.path("frequencies.txt")).find("NOAA 19") != std::string::npos);

  // The offset: two steps up, then reset.
  press("Offset +");
  press("Offset +");
  EXPECT_EQ(text(radio_, "!offset"), "+200");
  at(kMidPass + 1);
  EXPECT_EQ(test::rig_frequency(rig.port()), expected(kMidPass + 1, 200));
  EXPECT_EQ(text(radio_, "!read"), std::to_string(static_cast<long long>(set)));
  gui_screenshot(radio_, "radio_window");
  press("Reset offset");
  EXPECT_EQ(text(radio_, "!offset"), "+0");
  at(kMidPass + 2);
  EXPECT_EQ(test::rig_frequency(rig.port()), expected(kMidPass + 2, 0));

  // Disengaged: nothing is sent, the Doppler is still shown.
  press("Engaged");
  const double held = test::rig_frequency(rig.port());
  at(kMidPass + 60);
  EXPECT_EQ(test::rig_frequency(rig.port()), held);
  EXPECT_NE(text(radio_, "!dopp down"), "-");
  press("Disconnect");
  EXPECT_FALSE(s().radio);
  EXPECT_EQ(text(radio_, "!link"), "off");
}

}  // namespace
}  // namespace tarvex
