/*
 * Checks the RGB buffer that backs a drawing area. Create_Canvas1 and Create_Canvas build the
 * area, and it sits in a scrolled window only when the parent window has a default size. A
 * configure handler calls Renew_RGBBuf so that the buffer follows the area's allocation. Pixels
 * drawn with draw_rgbrect and pushed with Refresh_Rect are then read back from the window. The
 * second case shrinks the buffer below the area and checks that expose_event, draw_rgbmap and
 * Renew_Pixmap still run without failing.
 */
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include "gui/gui_support.h"
#include "qwid/qwid.h"

namespace {

int configures = 0;
// Counts calls and renews the buffer on each configure event; returning TRUE marks the event as
// handled.
gboolean on_configure(GtkWidget* w, GdkEventConfigure*) {
  ++configures;
  Renew_RGBBuf(w);
  return TRUE;
}

TEST(Canvas, BufferFollowsTheAreaAndReachesTheScreen) {
  GtkWidget* wnd = Create_Window(nullptr, -1, -1, "canvas test", nullptr);
  WindowGuard guard(wnd);
  GtkWidget* unit = Create_Canvas1(wnd, "map", FALSE, 120, 80, on_configure, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(GTK_IS_SCROLLED_WINDOW(unit)) << "a sized canvas in a window with a default size scrolls";
  gtk_container_add(GTK_CONTAINER(wnd), unit);
  GtkWidget* area = Find_Widget(wnd, "GTK_DRAWING_AREA");
  gtk_widget_show_all(wnd);
  // gui_flush runs the pending events, so the configure handler has sized the buffer before the
  // checks below.
  gui_flush();
  ASSERT_TRUE(area && GTK_IS_DRAWING_AREA(area));
  EXPECT_EQ(g_object_get_data(G_OBJECT(unit), "CHILD_IS"), area);
  EXPECT_EQ(Find_Widget(wnd, "map"), area);
  RGBI* rgbi = Get_RGBI(area);
  ASSERT_NE(rgbi, nullptr);
  EXPECT_GT(configures, 0);
  EXPECT_EQ(rgbi->width, area->allocation.width);
  EXPECT_EQ(rgbi->height, area->allocation.height);

  // Unchanged size: the buffer is cleared, not made anew.
  draw_rgbrect(rgbi, tarvex::RgbColor{0, 255, 255, 255}, 0, 0, 10, 10, true);
  // With the size unchanged, Renew_RGBBuf returns false and clears the buffer, so the red square
  // drawn just above reads 0 at (5, 5).
  EXPECT_FALSE(Renew_RGBBuf(area));
  tarvex::RgbColor c;
  ASSERT_EQ(get_rgbpoint(rgbi, &c, 5, 5), 1);
  EXPECT_EQ(c.red, 0);

  // Drawn pixels reach the window.
  draw_rgbrect(rgbi, tarvex::RgbColor{0, 255, 0, 0}, 0, 0, 20, 20, true);
  Refresh_Rect(area, 0, 0, 20, 20);
  gdk_flush();
  // The window's pixels are read back; red_of masks and shifts out the red channel for the
  // window's visual. Full red is therefore all red_prec bits set, and (25, 25) lies outside the 20
  // x 20 square.
  GdkImage* img = gdk_drawable_get_image(area->window, 0, 0, 30, 30);
  ASSERT_NE(img, nullptr);
  GdkVisual* vis = gdk_drawable_get_visual(area->window);
  auto red_of = [&](int x, int y) {
    const guint32 px = gdk_image_get_pixel(img, x, y);
    return (px & vis->red_mask) >> vis->red_shift;
  };
  EXPECT_EQ(red_of(5, 5), (1u << vis->red_prec) - 1);
  EXPECT_EQ(red_of(25, 25), 0u);
  g_object_unref(img);

  // Exposes outside the area draw nothing and do not fail.
  GdkEventExpose ev{};
  // The rectangle starts past the area's right edge, so nothing is drawn and expose_event returns
  // FALSE; it does the same for a null event.
  ev.area.x = area->allocation.width + 5;
  ev.area.width = 10;
  ev.area.height = 10;
  EXPECT_FALSE(expose_event(area, &ev));
  EXPECT_FALSE(expose_event(area, nullptr));

  // The update flag is set through the scrolled window and read through the area, and the other
  // way round, so both widgets reach the same setting.
  Set_Enable_Update(unit, TRUE);
  EXPECT_TRUE(Get_Enable_Update(area));
  Set_Enable_Update(area, FALSE);
  EXPECT_FALSE(Get_Enable_Update(unit));
}

TEST(Canvas, StaleBufferIsNeverReadPastItsEnd) {
  // A size of 0 x 0 gives the window no default size, so the canvas comes back unwrapped.
  GtkWidget* wnd = Create_Window(nullptr, 0, 0, "canvas stale test", nullptr);
  WindowGuard guard(wnd);
  GtkWidget* area = Create_Canvas(wnd, 100, 60, nullptr, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(GTK_IS_DRAWING_AREA(area)) << "no default size: no scrolled window";
  gtk_container_add(GTK_CONTAINER(wnd), area);
  gtk_widget_show_all(wnd);
  gui_flush();
  RGBI* rgbi = Get_RGBI(area);
  rgbi->renew(10, 5);  // smaller than the area, as before a configure has run
  EXPECT_FALSE(expose_event(area, nullptr));
  // A buffer of four 3-byte pixels is drawn into a 50 x 50 rectangle of a buffer that is smaller
  // still than the area.
  std::vector<std::uint8_t> small(3 * 4);
  draw_rgbmap(area, small, 0, 0, 50, 50);
  Renew_Pixmap(wnd, TRUE);
  EXPECT_NE(Get_Pixmap(wnd), nullptr);
  EXPECT_FALSE(expose_event(area, nullptr));
}

}  // namespace
