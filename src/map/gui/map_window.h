// The map canvas on screen: the GTK side of the world map, ready for the main window.
// It binds a drawing area made by Create_Canvas and the scroll bars "hbar" and "vbar"
// made by Add_Scrollbars to a map view, and renders the map image in idle time: a
// resize, a scroll or a view change asks for a rendering; a request while one runs
// stops it at its next row and a fresh one follows. The window keeps one MapCanvas for
// its whole life.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>

#include "map/map_draw.h"
#include "map/map_render.h"
#include "map/map_view.h"
#include "platform/ui_sink.h"
#include "prefs/settings.h"

namespace tarvex::gui {

struct MapCanvas {
  tarvex::MapView view;
  tarvex::MapRenderFlags flags;
  tarvex::MapBackground background;
  std::string map_path;
  const tarvex::Settings* settings = nullptr;
  tarvex::UiSink* sink = nullptr;
  // After every background rendering, before the canvas is shown: the window draws
  // its overlays (observer mark, radio horizons) into the buffer.
  std::function<void(tarvex::RGBI&)> draw_overlays;
  // After each map row a rendering draws (for tests and progress displays).
  std::function<void(int)> row_drawn;

  GtkWidget* area = nullptr;
  GtkWidget* hbar = nullptr;
  GtkWidget* vbar = nullptr;
  guint idle = 0;
  int renderings = 0;  // background renderings that ran to their end
};

// Binds `mc` to its drawing area and scroll bars (either bar may be null). Sets the
// scroll bars from the view. The binding ends when the area is destroyed.
void map_canvas_attach(MapCanvas& mc, GtkWidget* area, GtkWidget* hbar, GtkWidget* vbar);

// The area's configure handler (the config_event of Create_Canvas): the view's scale
// follows the new size, the buffer is renewed and a rendering is asked for.
gboolean map_canvas_configure(GtkWidget* area, GdkEventConfigure* event);

// The scroll bars' handler (the func of Add_Scrollbars): a bar moved by the user sets
// the origin of its axis and asks for a rendering.
void map_canvas_scrolled(GtkAdjustment* adj, gpointer id);

// Asks for a background rendering in idle time.
void map_canvas_request(MapCanvas& mc);

// After a view operation: holds the origin to the scroll rule, sets both bars from the
// view and asks for a rendering.
void map_canvas_set_scroll(MapCanvas& mc);

// The frame of a tick: night side, satellites and overlays, then shown. Does nothing,
// and returns false, while a background rendering is under way or asked for.
bool map_canvas_show_frame(MapCanvas& mc, const tarvex::MapScene& scene, const tarvex::TimeRec& now);

}  // namespace tarvex::gui
