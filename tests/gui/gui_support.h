// Helpers shared by the GUI tests.
#pragma once

#include <gtk/gtk.h>

// Runs every pending GTK event.
void gui_flush();

// Destroys a toplevel at the end of a scope.
struct WindowGuard {
  GtkWidget* w;
  explicit WindowGuard(GtkWidget* wnd) : w(wnd) {}
  ~WindowGuard() {
    if (w) gtk_widget_destroy(w);
  }
  WindowGuard(const WindowGuard&) = delete;
  WindowGuard& operator=(const WindowGuard&) = delete;
};

// With TARVEX_SCREENSHOTS set to a directory, writes the window as <dir>/<name>.png once
// it has been drawn: for looking at a window's layout after a test run.
void gui_screenshot(GtkWidget* wnd, const char* name);
