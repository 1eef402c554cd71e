// The drawing canvas: a GTK drawing area that owns a 24-bit RGB buffer (RGBI, see
// rgbdraw.h) which the application draws into and the expose handler copies to the
// screen; with its event wiring, buffer renewal on resize, forced redraws, the
// window's backing pixmap and colour palettes.
#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <span>

#include "qwid/qwid_args.h"
#include "raster/rgbdraw.h"

using tarvex::RGBI;

#define QWID_DRAWABLE_INFO "drawable_info"
#define QWID_RGBPI_DL "QWID_RGBPI_DL"
#define QWID_CHILD_IS "CHILD_IS"

// A picture-display record that a drawing area may carry; the layer only hands it out.
struct RGBPICINFO {
  gboolean size_drawable_limit;
  GtkWidget* widget;
  int (*draw_func)();
  int pwidth, pheight;
  float pixel_shape;
  gboolean do_shape;
  float xscale, yscale;
  std::uint8_t* str8;
  std::uint16_t* str16;
  float zx, zy;
  int ox, oy, lmin, lmax, bpp, lummax;
  std::uint32_t lumstat[16384];
  int lminrgb[3], lmaxrgb[3];
  std::uint32_t lumstatrgb[3][16384];
  void (*xdrawfunc)(RGBI*, RGBPICINFO*);
  void (*keymousefunc)(GtkWidget*, int, int, int, int, int, int, float, float);
  gboolean redraw, anal_lum, suppress_key;
};

GtkWidget* Create_Drawable1(const char* id, int width, int height, QwidCallback config_event,
                            QwidCallback button_press_event, QwidCallback motion_notify_event,
                            QwidCallback scroll_event);
GtkWidget* Create_Drawable(int width, int height, QwidCallback config_event, QwidCallback button_press_event,
                           QwidCallback motion_notify_event);
// The drawing area, or a scrolled window around it when scrolling is allowed, the area
// has a requested size and the window a default size.
GtkWidget* Create_Canvas1(GtkWidget* window, const char* id, gboolean dis_scroll, int width, int height,
                          QwidCallback config_event, QwidCallback key_press_event, QwidCallback button_press_event,
                          QwidCallback motion_notify_event, QwidCallback mousescroll_event);
GtkWidget* Create_Canvas(GtkWidget* window, int width, int height, QwidCallback config_event,
                         QwidCallback key_press_event, QwidCallback button_press_event,
                         QwidCallback motion_notify_event, QwidCallback mousescroll_event);
void Add_Mouse_events(GtkWidget* window, QwidCallback mousebutton_func, QwidCallback mousemove_func);

// Paints the window pixmap and the RGB buffer for the exposed area (`event` NULL: the
// whole area). Always FALSE.
gboolean expose_event(GtkWidget* widget, GdkEventExpose* event);
// Redraws a rectangle of the area at once.
void Refresh_Rect(GtkWidget* drawing_area, int x, int y, int w, int h);
// Copies a rectangle of `rgbbuf` (rows of the area's allocation width) to the screen;
// the part the buffer does not hold is left alone.
void draw_rgbmap(GtkWidget* widget, std::span<const std::uint8_t> rgbbuf, int x, int y, int w, int h);
// TRUE when a new buffer of the area's size was made; FALSE when the buffer kept its
// size and was cleared to black, or there is no record.
gboolean Renew_RGBBuf(GtkWidget* widget);
void Renew_Pixmap(GtkWidget* window, gboolean clear);
void Create_RGBPalette(GtkWidget* drawable, GdkColormap* clrmap);
void Create_GCPalette(GtkWidget* window, GdkColormap* clrmap);
RGBI* Get_RGBI(GtkWidget* drawable);
RGBPICINFO* Get_RGBPI(GtkWidget* drawable);
void Set_Enable_Update(GtkWidget* widget, gboolean state);
gboolean Get_Enable_Update(GtkWidget* widget);

// A toolkit colour with 0-255 components as the drawing primitives take it.
inline tarvex::RgbColor rgbcolor_of(const GdkColor& c) { return tarvex::RgbColor{c.pixel, c.red, c.green, c.blue}; }
