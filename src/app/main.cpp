// tarvex: start-up of the GTK program. The steps that need no window run in the core
// (station/startup.h), shared with tarvex-cli; this file adds the toolkit around them.
#include <gtk/gtk.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/pref_windows.h"
#include "app/element_windows.h"
#include "app/predict_menu.h"
#include "predict/gui/predict_window.h"
#include "prefs/settings.h"
#include "qwid/qwid.h"
#include "station/app_state.h"
#include "station/startup.h"
#include "station/stdio_sink.h"

namespace {

// Both live for the whole run.
tarvex::Settings g_settings;
std::unique_ptr<tarvex::AppState> g_app;

}  // namespace

int main(int argc, char** argv) {
  // Answered before the toolkit starts, so that it works without a display.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("tarvex release %s\n", std::string(tarvex::kRelease).c_str());
      return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
    }
  }
  // Numbers are read and written with a decimal point whatever the user's locale.
  gtk_disable_setlocale();
  // Without a display the start-up steps still run, so that "-h" works anywhere; the
  // window cannot be built then.
  bool have_display = gtk_init_check(&argc, &argv);
  if (have_display) gdk_rgb_init();

  g_app.reset(new (std::nothrow) tarvex::AppState());
  if (!g_app) {
    std::printf("OUT OF MEM!\n");
    return 1;
  }

  std::vector<std::string> args(argv, argv + argc);
  tarvex::StartupHooks hooks = tarvex::default_startup_hooks();
  if (have_display) hooks.set_fontsize = [](int size) { return set_fontsize(size); };
  tarvex::StartupResult r =
      tarvex::run_startup(args, *g_app, g_settings, tarvex::stdio_sink(), hooks);
  if (r.exit_now) return r.exit_status;

  if (!have_display) {
    std::fprintf(stderr, "%s: cannot open display\n", args.empty() ? "tarvex" : args[0].c_str());
    return 1;
  }
  // The window lives until the main loop ends; nothing is saved at exit.
  // The element windows keep their host while they are open: it outlives the window.
  std::unique_ptr<ElementWindowsHost> element_windows;
  tarvex::app::MainWindowPtr window(tarvex::app::main_window_create(*g_app, g_settings));
  element_windows = add_element_windows(*window, *g_app, g_settings);
  attach_predict_window(*window, *g_app, g_settings);
  tarvex::app::install_pref_windows(*window, *g_app, g_settings);
  gtk_main();
  return 0;
}
