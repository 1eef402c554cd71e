// The run's UiSink on screen: message windows, the message area "Textje" of the main
// window, the progress window, and the controller's texts in the entries found by
// identifier in the open windows.
#include <cstdio>
#include <string>

#include "app/main_window_impl.h"
#include "qwid/qwid.h"
#include "rotor/gui/debug_window.h"

namespace tarvex::gui {
namespace {

// A message line keeps at most this many characters.
constexpr std::size_t kMessageCap = 99;

// Looks in `main` first, then in each other window of its list in order, and returns the first
// widget with identifier `id`. The loop skips `main` because it was already searched. A null
// `main` finds nothing.
GtkWidget* find_in_windows(GtkWidget* main, const std::string& id) {
  if (!main) return nullptr;
  if (GtkWidget* w = Find_Widget(main, id.c_str())) return w;
  for (GtkWidget* wnd = First_window(main); wnd; wnd = Next_window(wnd))
    if (wnd != main)
      if (GtkWidget* w = Find_Widget(wnd, id.c_str())) return w;
  return nullptr;
}

}  // namespace

// A `message_box` callback in the options takes the place of the modal window. The text goes in as
// the argument of "%s", so any '%' in it is shown as typed and not read as a format.
void MainWindowSink::message_box(std::string_view title, std::string_view text) {
  if (mw_.options.message_box) {
    mw_.options.message_box(title, text);
    return;
  }
  const std::string t(title), m(text);
  Create_Message(t.c_str(), "%s", m.c_str());
}

// The line is dropped when the window or its "Textje" text view is missing. With `clear` the area
// is emptied before the line is appended.
void MainWindowSink::message_line(std::string_view line, bool clear) {
  GtkWidget* view = mw_.window ? Find_Widget(mw_.window, "Textje") : nullptr;
  if (!view || !GTK_IS_TEXT_VIEW(view)) return;
  GtkTextBuffer* buf = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
  if (clear) gtk_text_buffer_set_text(buf, "", -1);
  // For example, a 150-character line keeps only its first 99 characters.
  const std::string cut(line.substr(0, kMessageCap));
  GtkTextIter end;
  gtk_text_buffer_get_end_iter(buf, &end);
  gtk_text_buffer_insert(buf, &end, cut.c_str(), -1);
  // Lets the new line appear even while a long calculation keeps the main loop from running.
  pump_events();
}

void MainWindowSink::console(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

void MainWindowSink::diag(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stderr); }

// Only one progress window is open at a time, so an open one is closed first. The weak pointer
// clears `progress_` if the window is destroyed by other means, and later updates then return
// false.
void MainWindowSink::progress_open(std::string_view title, bool cancel_button) {
  if (progress_) progress_close();
  const std::string t(title);
  progress_ = Create_Progress(mw_.window, t.c_str(), cancel_button);
  if (progress_) g_object_add_weak_pointer(G_OBJECT(progress_), reinterpret_cast<gpointer*>(&progress_));
}

bool MainWindowSink::progress_update(double fraction) {
  if (!progress_) return false;
  // Scales the fraction to thousandths: 0.25 is passed as 250 of 1000.
  return Update_Progress(progress_, static_cast<int>(fraction * 1000), 1000);
}

void MainWindowSink::progress_close() {
  if (!progress_) return;
  GtkWidget* p = progress_;
  // The weak pointer is removed and `progress_` cleared before Close_Progress. Destroying the
  // widget then writes nothing back into `progress_`.
  g_object_remove_weak_pointer(G_OBJECT(progress_), reinterpret_cast<gpointer*>(&progress_));
  progress_ = nullptr;
  Close_Progress(p);
}

// The call with FALSE does not block, so the loop ends as soon as no events are pending.
void MainWindowSink::pump_events() {
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

void MainWindowSink::set_entry(const char* id, std::string_view text) {
  GtkWidget* w = find_in_windows(mw_.window, id);
  if (w && GTK_IS_ENTRY(w)) gtk_entry_set_text(GTK_ENTRY(w), std::string(text).c_str());
}

void MainWindowSink::last_sent(std::string_view text) { set_entry(gui::kLastSentEntry, text); }
void MainWindowSink::controller_response(std::string_view text) { set_entry(gui::kResponseEntry, text); }
void MainWindowSink::sat_uploaded(std::string_view name) { set_entry("^Sat. uploaded", name); }
void MainWindowSink::calibration_state(RotorAxis axis, std::string_view text) {
  set_entry(gui::calibration_entry(axis), text);
}
void MainWindowSink::pulse_count(RotorAxis axis, std::string_view text) {
  set_entry(gui::pulse_count_entry(axis), text);
}
void MainWindowSink::controller_value(ControllerValue which, std::string_view text) {
  set_entry(gui::controller_value_entry(which), text);
}

// The reading is stored even without a window, so later drawing of the rotor page and dials can
// use it.
void MainWindowSink::rotor_readback(double azim_deg, double elev_deg, bool stale) {
  mw_.readback = MainWindow::Readback{azim_deg, elev_deg, stale};
  if (!mw_.window) return;
  const char* mark = stale ? " (stale)" : "";
  Set_Entry(mw_.window, "!degrax", "%.2f%s", azim_deg, mark);
  Set_Entry(mw_.window, "!degrey", "%.2f%s", elev_deg, mark);
  Set_Entry(mw_.window, "!statax", "%s", stale ? "no answer" : "read back");
  Set_Entry(mw_.window, "!statey", "%s", stale ? "no answer" : "read back");
  // The labels under the dials follow the reading too.
  draw_surroundings(mw_, "^azim");
  draw_surroundings(mw_, "^elev");
}

// Each link event goes to stderr and, with a newline, to the message area without clearing it.
void MainWindowSink::link_event(std::string_view line) {
  diag(line);
  diag("\n");
  message_line(std::string(line) + "\n", false);
}

void MainWindowSink::connection_label(std::string_view text, LabelColor background) {
  if (!mw_.window) return;
  Set_Entry1(mw_.window, "!^Connection", std::string(text).c_str());
  if (GtkWidget* e = Find_Widget(mw_.window, "!^Connection"))
    Set_Widgetcolor(e, 'B', background.red, background.green, background.blue);
}

// Does nothing without a window.
void MainWindowSink::connection_enable(bool on) {
  if (!mw_.window) return;
  if (on) {
    // The link is open already (remote calculation opened it): only the toggle shows it.
    set_toggle_quietly(mw_, "Disabled/Enabled", true);
  } else {
    Set_Button(mw_.window, "Disabled/Enabled", 0);
  }
}

}  // namespace tarvex::gui
