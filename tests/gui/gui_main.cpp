// Entry point of the GUI tests: starts GTK on the test display and fails any test
// during which GTK, GDK or GLib reported a warning or a critical condition.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "gui/gui_support.h"

namespace {

// Counts the warnings and criticals logged since the current test started; OnTestStart sets it to
// zero and OnTestEnd reads it, so each complaint counts against the test that was running.
int gtk_complaints = 0;

// Installed in main for four log domains. It only counts and prints, so logging goes on and the
// test keeps running. A null domain prints as an empty string, and any level with the critical bit
// prints as CRITICAL.
void count_complaint(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer) {
  gtk_complaints++;
  std::fprintf(stderr, "%s-%s: %s\n", domain ? domain : "", (level & G_LOG_LEVEL_CRITICAL) ? "CRITICAL" : "WARNING",
               message);
}

class ComplaintListener : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo&) override { gtk_complaints = 0; }
  void OnTestEnd(const testing::TestInfo&) override {
    // Runs the events the test left queued before the count is read, so complaints those events
    // raise count against this test and are not lost when the next test resets the counter.
    gui_flush();
    if (gtk_complaints) {
      ADD_FAILURE() << gtk_complaints << " GTK/GLib warning(s) or critical(s) during the test";
    }
  }
};

}  // namespace

void gui_flush() {
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

void gui_screenshot(GtkWidget* wnd, const char* name) {
  const char* dir = std::getenv("TARVEX_SCREENSHOTS");
  if (!dir || !wnd) return;
  gtk_window_present(GTK_WINDOW(wnd));
  // Up to 50 rounds of 10 ms each (about half a second) so the window can be mapped and painted
  // before its pixels are read.
  for (int i = 0; i < 50; ++i) {
    gdk_window_process_all_updates();
    gui_flush();
    g_usleep(10000);
  }
  const int w = wnd->allocation.width, h = wnd->allocation.height;
  GdkPixbuf* pb = gdk_pixbuf_get_from_drawable(nullptr, wnd->window, nullptr, 0, 0, 0, 0, w, h);
  if (!pb) return;
  const std::string path = std::string(dir) + "/" + name + ".png";
  gdk_pixbuf_save(pb, path.c_str(), "png", nullptr, NULL);
  g_object_unref(pb);
}

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // Returns before gtk_init_check, so the tests can be listed without a display.
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();  // test discovery needs no display
  // Must come before gtk_init_check; it stops GTK from setting the process locale.
  gtk_disable_setlocale();
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "no display: the GUI tests need an X server (run under xvfb-run)\n");
    return 1;
  }
  const GLogLevelFlags levels = static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING);
  for (const char* domain : {"Gtk", "Gdk", "GLib", "GLib-GObject"}) {
    g_log_set_handler(domain, levels, count_complaint, nullptr);
  }
  // Appended after the log handlers are installed; gtest takes ownership of the listener.
  testing::UnitTest::GetInstance()->listeners().Append(new ComplaintListener);
  return RUN_ALL_TESTS();
}
