// The canvas: drawing areas with their RGB buffer, the expose path to the screen, and
// the window's pixmap and palettes.
//
// Every copy from a buffer to the screen is clipped to what the buffer holds: the
// buffer is renewed from the configure handler, and an expose may arrive between a
// resize and that renewal.
#include "qwid/canvas.h"

#include <algorithm>
#include <vector>

#include "qwid/identity.h"
#include "qwid/windows.h"

namespace {

// Gives drawing areas an RGB buffer (an RGBI owned by the area) and paints it to the screen,
// together with the toplevel window's pixmap and colour palettes. expose_event first copies the
// window's pixmap and then the buffer, each clipped to the area. The pixmap and graphics contexts
// live in a CanvasResources block attached to the toplevel and freed with it; the window record
// only mirrors its pointers, so every change goes through resources_of first. Create_GCPalette and
// a screen-compatible pixmap need the area to be realized.
constexpr gint kCanvasEvents = GDK_BUTTON_PRESS_MASK | GDK_POINTER_MOTION_MASK | GDK_POINTER_MOTION_HINT_MASK;
// Object-data key under which each toplevel keeps its CanvasResources.
constexpr const char* kResourcesKey = "qwid_canvas_resources";

// Destroy notify for the RGBI attached to each drawing area, so the buffer is freed with the area.
void delete_rgbi(gpointer p) { delete static_cast<RGBI*>(p); }

// The pixmap and graphics contexts a window's record points at, released with the
// window (its record is plain data and frees nothing).
struct CanvasResources {
  // Holds one reference of its own on the pixmap and on each graphics context.
  GdkPixmap* pixmap = nullptr;
  // The window record's gc pointer points into this vector, so any change to it must be followed
  // by resetting that pointer.
  std::vector<GdkGC*> gcs;
  void drop_gcs() {
    for (GdkGC* gc : gcs) g_object_unref(gc);
    gcs.clear();
  }
  ~CanvasResources() {
    drop_gcs();
    if (pixmap) g_object_unref(pixmap);
  }
};

void delete_resources(gpointer p) { delete static_cast<CanvasResources*>(p); }

// Created on first use and freed by GLib when the toplevel goes away or the key is set again.
CanvasResources* resources_of(GtkWidget* toplevel) {
  auto* r = static_cast<CanvasResources*>(g_object_get_data(G_OBJECT(toplevel), kResourcesKey));
  if (!r) {
    r = new CanvasResources();
    g_object_set_data_full(G_OBJECT(toplevel), kResourcesKey, r, delete_resources);
  }
  return r;
}

GtkWidget* drawing_area_of(GtkWidget* w) {
  if (!w) return nullptr;
  if (GTK_IS_DRAWING_AREA(w)) return w;
  // Otherwise the first drawing area found under the widget by its type identifier, or null.
  return Find_Widget(w, "GTK_DRAWING_AREA");
}

// Copies the rectangle (x, y, w, h) of a buffer with rows of `stride_px` pixels and
// `rows` rows to the area's window, clipped to the buffer.
void put_rgb(GtkWidget* area, const std::uint8_t* buf, std::size_t size, int stride_px, int rows, int x, int y, int w,
             int h) {
  if (!buf || !area->window || x < 0 || y < 0 || stride_px <= 0) return;
  w = std::min(w, stride_px - x);
  // Example: a 100×50 buffer with x = 90, w = 20, y = 45, h = 10 is cut to w = 10 and h = 5.
  h = std::min(h, rows - y);
  if (w <= 0 || h <= 0) return;
  const std::size_t stride = 3 * static_cast<std::size_t>(stride_px);
  const std::size_t start = 3 * (static_cast<std::size_t>(x) + static_cast<std::size_t>(y) * stride_px);
  // The last byte touched is the end of the last row's w pixels (3 bytes each); a buffer smaller
  // than width and height claim is never read past its end.
  if (start + (h - 1) * stride + 3 * static_cast<std::size_t>(w) > size) return;
  gdk_draw_rgb_image(area->window, area->style->fg_gc[GTK_STATE_NORMAL], x, y, w, h, GDK_RGB_DITHER_NONE,
                     const_cast<guchar*>(buf + start), static_cast<gint>(stride));
}

}  // namespace

GtkWidget* Create_Drawable1(const char* id, int width, int height, QwidCallback config_event,
                            QwidCallback button_press_event, QwidCallback motion_notify_event,
                            QwidCallback scroll_event) {
  GtkWidget* area = gtk_drawing_area_new();
  if (id) Add_WidgetID(area, id);
  // Both sizes zero leaves the area at its natural size.
  if (width || height) gtk_widget_set_size_request(area, width, height);
  // With the motion hint mask set, GTK delivers motion events as hints, so motion handlers must
  // ask for the pointer position themselves to keep receiving them.
  gtk_widget_set_events(area, kCanvasEvents);
  g_signal_connect(area, "expose_event", G_CALLBACK(expose_event), nullptr);
  // Connected after the default handler, so it runs once GTK has finished its own handling of the
  // new size.
  if (config_event) g_signal_connect_after(area, "configure_event", config_event.f, nullptr);
  if (button_press_event) g_signal_connect(area, "button_press_event", button_press_event.f, nullptr);
  if (motion_notify_event) g_signal_connect(area, "motion_notify_event", motion_notify_event.f, nullptr);
  if (scroll_event) g_signal_connect(area, "scroll-event", scroll_event.f, nullptr);
  g_object_set_data_full(G_OBJECT(area), QWID_DRAWABLE_INFO, new RGBI(), delete_rgbi);
  gtk_widget_show(area);
  return area;
}

GtkWidget* Create_Drawable(int width, int height, QwidCallback config_event, QwidCallback button_press_event,
                           QwidCallback motion_notify_event) {
  return Create_Drawable1(nullptr, width, height, config_event, button_press_event, motion_notify_event,
                          QwidCallback());
}

GtkWidget* Create_Canvas1(GtkWidget* window, const char* id, gboolean dis_scroll, int width, int height,
                          QwidCallback config_event, QwidCallback key_press_event, QwidCallback button_press_event,
                          QwidCallback motion_notify_event, QwidCallback mousescroll_event) {
  WINDOW_DATA* rec = window ? Get_Window_Info(window) : nullptr;
  GtkWidget* area = Create_Drawable1(id, width, height, config_event, button_press_event, motion_notify_event,
                                     mousescroll_event);
  // The key handler sits on the window, since the area does not take keys, and gets the area as
  // its user data.
  if (window && key_press_event) g_signal_connect(window, "key_press_event", key_press_event.f, area);
  if (window) gtk_widget_show(window);
  GtkWidget* result = area;
  const bool has_default = rec && (rec->default_width > 0 || rec->default_height > 0);
  // Scroll bars are added only when scrolling is allowed, a size is requested and the window
  // record has a default size; otherwise the bare area is returned.
  if (!dis_scroll && (width > 0 || height > 0) && has_default) {
    result = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(result), GTK_POLICY_AUTOMATIC, GTK_POLICY_AUTOMATIC);
    gtk_scrolled_window_add_with_viewport(GTK_SCROLLED_WINDOW(result), area);
    // Lets the update functions reach the area's RGBI through the scrolled window.
    gtk_object_set_data(GTK_OBJECT(result), QWID_CHILD_IS, area);
  }
  gtk_widget_show(result);
  return result;
}

GtkWidget* Create_Canvas(GtkWidget* window, int width, int height, QwidCallback config_event,
                         QwidCallback key_press_event, QwidCallback button_press_event,
                         QwidCallback motion_notify_event, QwidCallback mousescroll_event) {
  return Create_Canvas1(window, nullptr, FALSE, width, height, config_event, key_press_event, button_press_event,
                        motion_notify_event, mousescroll_event);
}

// Adds handlers to the first drawing area under the window, in addition to any connected at its
// creation.
void Add_Mouse_events(GtkWidget* window, QwidCallback mousebutton_func, QwidCallback mousemove_func) {
  GtkWidget* area = Find_Widget(window, "GTK_DRAWING_AREA");
  if (!area) return;
  if (mousebutton_func) g_signal_connect(area, "button_press_event", mousebutton_func.f, nullptr);
  if (mousemove_func) g_signal_connect(area, "motion_notify_event", mousemove_func.f, nullptr);
}

RGBI* Get_RGBI(GtkWidget* drawable) {
  if (!drawable) return nullptr;
  return static_cast<RGBI*>(g_object_get_data(G_OBJECT(drawable), QWID_DRAWABLE_INFO));
}

RGBPICINFO* Get_RGBPI(GtkWidget* drawable) {
  if (!drawable) return nullptr;
  // Null when no picture info was attached to the drawable.
  return static_cast<RGBPICINFO*>(g_object_get_data(G_OBJECT(drawable), QWID_RGBPI_DL));
}

gboolean expose_event(GtkWidget* widget, GdkEventExpose* event) {
  if (!widget) return FALSE;
  GtkWidget* area = widget;
  RGBI* rgbi = Get_RGBI(widget);
  // The handler may be called on a container; then the drawing area inside it is used, and if that
  // area has no RGBI only the pixmap is painted.
  if (!rgbi) {
    area = Find_Widget(widget, "GTK_DRAWING_AREA");
    rgbi = Get_RGBI(area);
    if (!area) return FALSE;
  }
  if (!area->window) return FALSE;
  const int aw = area->allocation.width;
  const int ah = area->allocation.height;
  int x = 0, y = 0, w = aw, h = ah;
  if (event) {
    x = event->area.x;
    y = event->area.y;
    w = event->area.width;
    h = event->area.height;
  }
  // An exposed rectangle starting outside the area paints nothing.
  if (x >= aw || y >= ah || x < 0 || y < 0) return FALSE;
  if (GdkPixmap* pixmap = Get_Pixmap(widget)) {
    gdk_draw_drawable(area->window, area->style->fg_gc[GTK_WIDGET_STATE(area)], pixmap, x, y, x, y, w, h);
  }
  if (rgbi && !rgbi->rgbbuf.empty()) {
    // The last pixel row of the area is not painted from the buffer.
    if (y + h >= ah) h = ah - y - 1;
    // Example: ah = 100, y = 90, h = 10 gives h = 9, so rows up to 98 are painted; the width is
    // cut at the area's right edge.
    put_rgb(area, rgbi->rgbbuf.data(), rgbi->rgbbuf.size(), rgbi->width, rgbi->height, x, y, std::min(w, aw - x), h);
  }
  // FALSE lets any other expose handlers on the widget run too.
  return FALSE;
}

void Refresh_Rect(GtkWidget* drawing_area, int x, int y, int w, int h) {
  if (!drawing_area || w < 0 || h < 0 || !drawing_area->window) return;
  gtk_widget_queue_draw_area(drawing_area, x, y, w, h);
  // Processing the updates right away makes the expose, and so the repaint, happen before this
  // call returns.
  gdk_window_process_updates(drawing_area->window, TRUE);
}

void draw_rgbmap(GtkWidget* widget, std::span<const std::uint8_t> rgbbuf, int x, int y, int w, int h) {
  if (!widget || rgbbuf.empty()) return;
  const int stride_px = widget->allocation.width;
  if (stride_px <= 0) return;
  // The buffer is taken to have rows as wide as the area; its height follows from its size.
  // Example: width 200 and 120000 bytes give 200 rows.
  const int rows = static_cast<int>(rgbbuf.size() / (3 * static_cast<std::size_t>(stride_px)));
  put_rgb(widget, rgbbuf.data(), rgbbuf.size(), stride_px, rows, x, y, w, h);
}

// Returns TRUE only when the buffer was reallocated for a new size; FALSE when it was only cleared
// or the widget has no RGBI.
gboolean Renew_RGBBuf(GtkWidget* widget) {
  RGBI* rgbi = Get_RGBI(widget);
  if (!rgbi) return FALSE;
  GtkWidget* area = drawing_area_of(widget);
  if (!area) return FALSE;
  const int w = std::max(0, area->allocation.width);
  const int h = std::max(0, area->allocation.height);
  // Same width and height (not only the same byte count, which a turned size would
  // share): keep the buffer and clear it.
  if (w == rgbi->width && h == rgbi->height && rgbi->bufsize() == 3L * w * h) {
    std::fill(rgbi->rgbbuf.begin(), rgbi->rgbbuf.end(), 0);
    return FALSE;
  }
  rgbi->renew(w, h);
  return TRUE;
}

void Renew_Pixmap(GtkWidget* window, gboolean clear) {
  if (!window) return;
  GtkWidget* area = drawing_area_of(window);
  WINDOW_DATA* rec = Get_Window_Info(window);
  if (!area || !rec) return;
  CanvasResources* res = resources_of(rec->window);
  // The old pixmap is released before the new one is made; the window record keeps only a copy of
  // the pointer, without a reference of its own.
  if (res->pixmap) g_object_unref(res->pixmap);
  // gdk_pixmap_new needs positive sizes, so an area with no allocation yet gets a 1×1 pixmap.
  const int w = std::max(1, area->allocation.width);
  const int h = std::max(1, area->allocation.height);
  GdkPixmap* pm = area->window ? gdk_pixmap_new(area->window, w, h, -1)
                               : gdk_pixmap_new(nullptr, w, h, gdk_visual_get_system()->depth);
  if (clear) gdk_draw_rectangle(pm, area->style->black_gc, TRUE, 0, 0, w, h);
  res->pixmap = pm;
  rec->pixmap = pm;
}

void Create_RGBPalette(GtkWidget* drawable, GdkColormap* clrmap) {
  RGBI* rgbi = Get_RGBI(drawable);
  if (!rgbi || !clrmap) return;
  rgbi->rgb_cmap.reset();
  // Cleared first, so a colormap without colours leaves the drawable with no palette at all.
  rgbi->size = 0;
  if (clrmap->size <= 0 || !clrmap->colors) return;
  const int n = std::min(clrmap->size, 256);
  // At most 256 entries, sampled evenly: a size of 1024 gives step 4 and indices 0, 4, …, 1020; a
  // size of 300 gives step 1 and the first 256.
  const int step = clrmap->size / n;
  std::vector<guint32> entries(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    const GdkColor& c = clrmap->colors[step * i];
    // Each 16-bit channel keeps its high byte, packed as 0xRRGGBB.
    entries[i] = (static_cast<guint32>(c.red >> 8) << 16) | (static_cast<guint32>(c.green >> 8) << 8) | (c.blue >> 8);
  }
  GdkRgbCmap* cmap = gdk_rgb_cmap_new(entries.data(), n);
  // The deleter frees the GdkRgbCmap once the last owner of rgb_cmap lets go.
  rgbi->rgb_cmap = std::shared_ptr<void>(cmap, [](void* p) { gdk_rgb_cmap_free(static_cast<GdkRgbCmap*>(p)); });
  rgbi->size = n;
}

void Create_GCPalette(GtkWidget* window, GdkColormap* clrmap) {
  GtkWidget* area = drawing_area_of(window);
  WINDOW_DATA* rec = window ? Get_Window_Info(window) : nullptr;
  if (!area || !rec || !clrmap) return;
  CanvasResources* res = resources_of(rec->window);
  res->drop_gcs();
  // Reset before anything can fail, so the record never points at released contexts.
  rec->gc = nullptr;
  rec->gc_size = 0;
  if (!area->window || !clrmap->colors) return;
  GdkColormap* cm = gtk_widget_get_colormap(area);
  for (int i = 0; i < clrmap->size; ++i) {
    GdkColor c = clrmap->colors[i];
    // Any colour that cannot be allocated in the area's colormap, even as a nearest match, leaves
    // the window with no contexts at all.
    if (!gdk_colormap_alloc_color(cm, &c, FALSE, TRUE)) {
      res->drop_gcs();  // leave the window without palette
      return;
    }
    GdkGC* gc = gdk_gc_new(area->window);
    gdk_gc_set_foreground(gc, &c);
    res->gcs.push_back(gc);
  }
  // One context per colour of clrmap, in the same order, so a colour index selects its context
  // directly.
  rec->gc = res->gcs.data();
  rec->gc_size = static_cast<int>(res->gcs.size());
}

namespace {
RGBI* update_record(GtkWidget* widget) {
  if (!widget) return nullptr;
  // A scrolled canvas from Create_Canvas1 points to its drawing area; any other widget is looked
  // up itself.
  auto* child = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(widget), QWID_CHILD_IS));
  return Get_RGBI(child ? child : widget);
}
}  // namespace

void Set_Enable_Update(GtkWidget* widget, gboolean state) {
  if (RGBI* r = update_record(widget)) r->enable_update = state;
}

gboolean Get_Enable_Update(GtkWidget* widget) {
  RGBI* r = update_record(widget);
  // FALSE when the widget has no RGBI, so a missing record reads as updates disabled.
  return r ? r->enable_update : FALSE;
}
