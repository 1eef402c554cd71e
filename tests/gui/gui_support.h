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
