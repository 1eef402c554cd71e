/*
 * Builds the host the element windows (element file, satellite selection, element editor,
 * download) work through, binding its callbacks to calls on the main window and registering the
 * menu entries and buttons that open them. The callbacks capture the main window by pointer and
 * the application state by reference, and the actions capture the host by raw pointer, so all
 * three must outlive each other's use. The returned host is owned by the caller.
 */
#include "app/element_windows.h"

#include "app/main_window.h"
#include "elements/gui/keped_window.h"
#include "elements/gui/satsel_window.h"
#include "orbit/timeconv.h"
#include "qwid/qwid.h"

std::unique_ptr<ElementWindowsHost> add_element_windows(tarvex::app::MainWindow& mw, tarvex::AppState& app,
                                                        tarvex::Settings& settings) {
  using namespace tarvex::app;
  auto host = std::make_unique<ElementWindowsHost>(app, settings, main_window_sink(mw));
  MainWindow* m = &mw;
  host->parent = main_window_widget(mw);
  // Element ages count to the tracking time, as at start-up.
  host->now = [&app] {
    tarvex::TimeRec t = app.now;
    return tarvex::tm_to_unix(t);
  };
  host->elements_changed = [m] { main_window_elements_changed(*m); };
  host->elements_edited = [m] { main_window_redraw(*m); };
  host->show_kepler_age = [m](const tarvex::KeplerAgeView& v) {
    GtkWidget* top = main_window_widget(*m);
    Set_Entry1(top, "Kepler age", v.text.c_str());
    if (GtkWidget* field = Find_Widget(top, "Kepler age")) {
      // The base colour goes back to white when the text colour is the one that speaks.
      if (v.selector != 10) Set_Widgetcolor4(field, 8, 0xFFF);
      Set_Widgetcolor4(field, v.selector, v.rgb);
    }
  };
  host->download_busy = [m](bool busy) { Sense_Button(main_window_widget(*m), "Download", !busy); };
  // The actions hold this raw pointer, not the unique_ptr: the host must stay alive for as long as
  // the main window can fire them.
  ElementWindowsHost* h = host.get();
  main_window_add_action(mw, "File/Keplerfile...", [h] { open_kepler_file_window(*h); });
  main_window_add_action(mw, "Edit/Select sat...", [h] { select_sat_window(*h); });
  // The button and the menu entry open the same window; either one enables the widget it names.
  main_window_add_action(mw, "Select sat", [h] { select_sat_window(*h); });
  main_window_add_action(mw, "Edit/Show Kepler...", [h] { kepler_editor(*h); });
  main_window_add_action(mw, "Edit kepler", [h] { kepler_editor(*h); });
  main_window_add_action(mw, "Download", [h] { download_followed_elements(*h); });
  return host;
}
