/*
 * Binds a MapCanvas to its GTK widgets and renders the map through one idle source. The area and
 * each bar's adjustment carry a pointer to the canvas under one data key, which is how the
 * configure and scroll handlers find it. map_canvas_request adds render_in_idle only when no idle
 * is pending; that callback runs the row-by-row rendering, counts finished ones, draws the
 * overlays and refreshes the whole area. A destroyed area removes the pending idle and clears the
 * widget pointers, and each callback checks those pointers before touching a widget.
 */
#include "map/gui/map_window.h"

#include <string_view>

#include "qwid/adjust.h"
#include "qwid/canvas.h"

namespace tarvex::gui {

namespace {

// The same key is written in map_canvas_attach and read by canvas_of, so both must use this
// constant.
constexpr const char* kMapCanvasKey = "tarvex_map_canvas";

// A null object, or one that was never attached, yields null, and the handlers then return without
// doing anything.
MapCanvas* canvas_of(gpointer object) {
  return object ? static_cast<MapCanvas*>(g_object_get_data(G_OBJECT(object), kMapCanvasKey)) : nullptr;
}

// With no sink set, messages go to null_sink, so callers never need to test for null.
tarvex::UiSink& sink_of(MapCanvas& mc) { return mc.sink ? *mc.sink : tarvex::null_sink(); }

// Skipped before the area is realized and after it is destroyed (area null).
void refresh_all(MapCanvas& mc) {
  if (mc.area && GTK_WIDGET_REALIZED(mc.area))
    Refresh_Rect(mc.area, 0, 0, mc.area->allocation.width, mc.area->allocation.height);
}

gboolean render_in_idle(gpointer data) {
  MapCanvas& mc = *static_cast<MapCanvas*>(data);
  // Cleared first: returning FALSE removes this source, and a request made during the rendering
  // must add a new idle rather than see a stale id.
  mc.idle = 0;
  RGBI* rgbi = mc.area ? Get_RGBI(mc.area) : nullptr;
  if (!rgbi || !mc.settings) return FALSE;
  tarvex::MapRenderHooks hooks;
  // Kept to notice a destroy during the nested main iteration: on_area_destroyed nulls mc.area, so
  // the comparison then fails.
  GtkWidget* area = mc.area;
  // One pending event per row keeps the window alive while a large map is read; a
  // request that comes with it stops this rendering, and so does the end of the area.
  hooks.before_row = [&mc, area] {
    if (gtk_events_pending()) gtk_main_iteration_do(FALSE);
    return mc.area == area;
  };
  hooks.row_drawn = [&mc, area](int y) {
    if (mc.area == area && GTK_WIDGET_REALIZED(area)) Refresh_Rect(area, 0, y, area->allocation.width, 1);
    if (mc.row_drawn) mc.row_drawn(y);
  };
  const tarvex::BackgroundOutcome outcome = tarvex::run_background_rendering(
      mc.flags, mc.map_path, mc.view, *mc.settings, *rgbi, mc.background, sink_of(mc), hooks);
  if (outcome == tarvex::BackgroundOutcome::Abandoned || mc.area != area) return FALSE;
  if (outcome == tarvex::BackgroundOutcome::Rendered) ++mc.renderings;
  // mc.idle is 0 here, so this adds a fresh idle rendering.
  if (outcome == tarvex::BackgroundOutcome::Restart) map_canvas_request(mc);
  if (mc.draw_overlays) mc.draw_overlays(*rgbi);
  refresh_all(mc);
  return FALSE;
}

void on_area_destroyed(GtkWidget*, gpointer data) {
  MapCanvas& mc = *static_cast<MapCanvas*>(data);
  if (mc.idle) g_source_remove(mc.idle);
  mc.idle = 0;
  mc.area = mc.hbar = mc.vbar = nullptr;
}

}  // namespace

void map_canvas_attach(MapCanvas& mc, GtkWidget* area, GtkWidget* hbar, GtkWidget* vbar) {
  mc.area = area;
  mc.hbar = hbar;
  mc.vbar = vbar;
  // Each bar's adjustment gets the pointer too, because map_canvas_scrolled receives the
  // adjustment, not the bar.
  g_object_set_data(G_OBJECT(area), kMapCanvasKey, &mc);
  for (GtkWidget* bar : {hbar, vbar})
    if (GtkAdjustment* adj = qwid_get_adjustment(bar)) g_object_set_data(G_OBJECT(adj), kMapCanvasKey, &mc);
  g_signal_connect(area, "destroy", G_CALLBACK(on_area_destroyed), &mc);
  Set_Enable_Update(area, TRUE);
  map_canvas_set_scroll(mc);
}

// The buffer is renewed before the canvas lookup, so an unattached area still gets a buffer that
// matches its new size.
gboolean map_canvas_configure(GtkWidget* area, GdkEventConfigure*) {
  Renew_RGBBuf(area);
  MapCanvas* mc = canvas_of(area);
  if (!mc) return TRUE;
  tarvex::map_resize(mc->view, area->allocation.width, area->allocation.height);
  map_canvas_request(*mc);
  return TRUE;
}

void map_canvas_scrolled(GtkAdjustment* adj, gpointer id) {
  MapCanvas* mc = canvas_of(adj);
  // Changes that map_canvas_set_scroll writes into the bars are ignored here, since handling them
  // would request yet another rendering and write the scroll again.
  if (!mc || mc->flags.scroll_set_by_program) return;
  const double value = gtk_adjustment_get_value(adj), lower = adj->lower;
  // Without an hbar, the id string passed to the handler decides the axis.
  const bool horizontal = mc->hbar ? qwid_get_adjustment(mc->hbar) == adj
                                   : (id && std::string_view(static_cast<const char*>(id)) == "hbar");
  if (horizontal)
    tarvex::scroll_to_x(mc->view, value, lower);
  else
    tarvex::scroll_to_y(mc->view, value, lower);
  map_canvas_request(*mc);
  refresh_all(*mc);
}

void map_canvas_request(MapCanvas& mc) {
  if (!mc.area) return;
  // A rendering that runs now stops at its next row; this one follows it.
  if (mc.flags.redraw_under_way) mc.flags.background_busy = true;
  if (!mc.idle) mc.idle = g_idle_add(render_in_idle, &mc);
}

void map_canvas_set_scroll(MapCanvas& mc) {
  tarvex::apply_scroll_rule(mc.view);
  if (mc.hbar || mc.vbar) {
    // The flag is raised only while Set_Scrollc writes the bars, so the handlers it triggers
    // return early.
    mc.flags.scroll_set_by_program = true;
    // The bars' rule takes a zoom below 1 as 1 and writes that back; the view keeps its
    // own zoom, which may be below 1 after zooming out.
    float zx = mc.view.zoom_x, zy = mc.view.zoom_y;
    int ox = mc.view.origin_x, oy = mc.view.origin_y;
    // The spans are 360 and 180 degrees; zx and zy are copies, so the zoom written back is
    // dropped.
    Set_Scrollc(mc.hbar, 360, &ox, &zx, mc.vbar, 180, &oy, &zy);
    mc.view.origin_x = ox;
    mc.view.origin_y = oy;
    mc.flags.scroll_set_by_program = false;
  }
  map_canvas_request(mc);
}

bool map_canvas_show_frame(MapCanvas& mc, const tarvex::MapScene& scene, const tarvex::TimeRec& now) {
  // No frame is drawn while a rendering runs or is asked for, so the frame never overwrites a
  // half-rendered buffer.
  if (tarvex::map_rendering(mc.flags) || !mc.area) return false;
  RGBI* rgbi = Get_RGBI(mc.area);
  if (!rgbi) return false;
  tarvex::render_map_frame(scene, now, mc.view, mc.background, *rgbi);
  refresh_all(mc);
  return true;
}

}  // namespace tarvex::gui
