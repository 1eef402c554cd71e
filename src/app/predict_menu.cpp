// The prediction window on the main window's menu: its host filled from the main
// window's API.
#include "app/predict_menu.h"

#include <algorithm>
#include <thread>

#include "predict/gui/predict_window.h"
#include "qwid/qwid.h"
#include "rotor/remote_calc.h"

using tarvex::AppState;
using tarvex::PassInfo;
using tarvex::Satellite;
using tarvex::Settings;
using tarvex::TimeRec;

namespace {
// The prediction window's title as Find_Window looks it up, trailing space included.
constexpr const char* kTitle = "Predict ";
}  // namespace

namespace {

PredictWindowHost main_window_host(tarvex::app::MainWindow& mw, AppState& app, Settings& settings) {
  namespace ui = tarvex::app;
  PredictWindowHost h(app, settings, ui::main_window_sink(mw));
  h.parent = ui::main_window_widget(mw);
  // Side by side as tarvex-cli searches: the processors, at most 8.
  h.threads = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
  // The callbacks hold the main window by address, so they are valid only while `mw` lives.
  ui::MainWindow* m = &mw;
  h.set_time = [m](std::int64_t t, int) { ui::main_window_set_time(*m, t); };
  h.run = [m] { return ui::main_window_run(*m); };
  h.set_run = [m](bool on) { ui::main_window_set_run(*m, on); };
  // A null pass clears the shown pass; any other pass is shown under its own satellite.
  h.show_pass = [m](const PassInfo* p) {
    if (p)
      ui::main_window_show_pass(*m, p->sat, *p);
    else
      ui::main_window_clear_pass(*m);
  };
  // An unknown id, or a satellite without a row in the selection panel, selects nothing.
  h.select_sat = [m, &app](tarvex::SatId id) {
    const Satellite* sat = tarvex::sat_by_id(app.sats, id);
    GtkWidget* row = sat ? Find_Widget(ui::main_window_widget(*m), sat->name.c_str()) : nullptr;
    if (row) Set_Button(row, "/Sel", 1);
  };
  h.track_changed = [m] { ui::main_window_redraw(*m); };
  h.send_remote_time = [m](const TimeRec& t) {
    // The time goes out through the main window's controller link, and problems are reported to
    // its sink.
    tarvex::upload_for_remote(ui::main_window_link(*m), ui::main_window_sink(*m), &t, nullptr);
  };
  return h;
}

}  // namespace

void attach_predict_window(tarvex::app::MainWindow& mw, AppState& app, Settings& settings) {
  tarvex::app::main_window_add_action(mw, "Predict/Predict...", [&mw, &app, &settings] {
    // A new host is built on each choice of the menu entry, so the thread count and callbacks are
    // read afresh every time.
    open_predict_window(main_window_host(mw, app, settings));
  });
  tarvex::app::main_window_on_run_changed(mw, [&mw](bool on) {
    // Only switching "Run" on matters here: an open prediction window with "Simulate " set has it
    // cleared.
    if (!on) return;
    GtkWidget* wnd = Find_Window(tarvex::app::main_window_widget(mw), kTitle);
    if (wnd && Get_Button(wnd, "Simulate ")) Set_Button(wnd, "Simulate ", 0);
  });
}
