// tarvex: start-up of the GTK program. The steps that need no window run in the core
// (station/startup.h), shared with tarvex-cli; this file adds the toolkit around them.
#include <gtk/gtk.h>

#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/window_wiring.h"
#include "qwid/qwid.h"
#include "station/run.h"
#include "station/startup.h"
#include "station/stdio_sink.h"

int main(int argc, char** argv) {
  // Numbers are read and written with a decimal point whatever the user's locale.
  gtk_disable_setlocale();
  // Without a display the start-up steps still run, so that "-h" works anywhere; the
  // window cannot be built then.
  bool have_display = gtk_init_check(&argc, &argv);
  if (have_display) gdk_rgb_init();

  // The run lives until the program ends.
  std::unique_ptr<tarvex::Run> run(new (std::nothrow) tarvex::Run());
  if (!run) {
    std::printf("OUT OF MEM!\n");
    return 1;
  }

  std::vector<std::string> args(argv, argv + argc);
  tarvex::StartupHooks hooks = tarvex::default_startup_hooks();
  if (have_display) hooks.set_fontsize = [](int size) { return set_fontsize(size); };
  tarvex::StartupResult r =
      tarvex::run_startup(args, run->app(), run->settings(), tarvex::stdio_sink(), hooks);
  if (r.exit_now) return r.exit_status;

  if (!have_display) {
    std::fprintf(stderr, "%s: cannot open display\n", args.empty() ? "tarvex" : args[0].c_str());
    return 1;
  }
  // The window lives until the main loop ends; nothing is saved at exit.
  tarvex::gui::MainWindowPtr window(tarvex::gui::main_window_create(*run));
  tarvex::gui::wire_windows(*window, *run);
  gtk_main();
  return 0;
}
