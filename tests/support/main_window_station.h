// The bundled station as tarvex starts on it, for the tests of the main window and of
// the windows it opens: run from the data directory, loaded today, the map found, the
// windows not placed by the program, message boxes recorded instead of shown.
#pragma once

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "app/main_window.h"
#include "gui/gui_support.h"
#include "station/run.h"
#include "station/startup.h"
#include "station/station.h"

namespace tarvex::test {

class MainWindowStation : public ::testing::Test {
 protected:
  void SetUp() override {
    // The data files are found from the current directory, as for `./run`.
    ASSERT_NE(getcwd(cwd_, sizeof cwd_), nullptr);
    ASSERT_EQ(chdir(TARVEX_SOURCE_DIR "/data"), 0);
    StationFiles files;
    files.program = std::string(TARVEX_SOURCE_DIR) + "/data/tarvex";
    files.ini = std::string(TARVEX_SOURCE_DIR) + "/data/tarvex.ini";
    // Loaded today, as tarvex does: the element ages count to now.
    ASSERT_EQ(load_station(files, static_cast<std::int64_t>(std::time(nullptr)), st_, null_sink()), "");
    research_map_path(st_.app, st_.settings);
    st_.app.pixels_per_degree = clamp_map_size(st_.settings.map_size);
    st_.settings.wnd_autoplace = false;
    options_.message_box = [this](std::string_view title, std::string_view text) {
      boxes_.push_back(std::string(title) + ": " + std::string(text));
    };
  }
  void TearDown() override {
    mw_.reset();
    gui_flush();
    if (cwd_[0]) EXPECT_EQ(chdir(cwd_), 0);
  }

  // The main window on the station, as tarvex creates it.
  void create_main_window() {
    mw_.reset(gui::main_window_create(run_, options_));
    wnd_ = gui::main_window_widget(*mw_);
  }

  AppState& app() { return st_.app; }
  Settings& s() { return st_.settings; }

  char cwd_[4096] = {};
  // Written tarvex::Run: inside a fixture testing::Test::Run() hides the bare name.
  tarvex::Run run_;
  Station& st_ = run_.station;
  gui::MainWindowOptions options_;
  std::vector<std::string> boxes_;  // "title: text"
  gui::MainWindowPtr mw_;
  GtkWidget* wnd_ = nullptr;
};

}  // namespace tarvex::test
