// The map canvas on a plain window under X: resize, the scroll bars, idle rendering of
// the bundled map with a newer request stopping the running one, and a window closed
// in the middle of a rendering.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <string>

#include "gui/gui_support.h"
#include "map/gui/map_window.h"
#include "prefs/pref_table.h"
#include "qwid/qwid.h"

namespace {

using tarvex::RGBI;
using namespace tarvex::gui;

class MapCanvasTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tarvex::build_pref_defaults(settings_);
    mc_.settings = &settings_;
    mc_.map_path = std::string(TARVEX_SOURCE_DIR) + "/data/earthmap.gif";
    mc_.draw_overlays = [this](RGBI&) { ++overlays_; };
    wnd_ = Create_Window(nullptr, 0, 0, "map canvas test", nullptr);
    area_ = Create_Canvas(wnd_, 360, 180, map_canvas_configure, nullptr, nullptr, nullptr, nullptr);
    GtkWidget* unit = Add_Scrollbars(area_, "hbar", "vbar", map_canvas_scrolled);
    gtk_container_add(GTK_CONTAINER(wnd_), unit);
    map_canvas_attach(mc_, area_, Find_Widget(wnd_, "hbar"), Find_Widget(wnd_, "vbar"));
    gtk_widget_show_all(wnd_);
    settle();
  }

  // Runs events until the area has its size and no rendering is pending (the X server
  // answers in its own time).
  void settle() {
    for (int i = 0; i < 400; ++i) {
      gdk_flush();
      gui_flush();
      const RGBI* r = Get_RGBI(area_);
      if (r && r->width == area_->allocation.width && r->width > 1 && !mc_.idle && mc_.renderings > 0) return;
      g_usleep(5000);
    }
  }
  void TearDown() override {
    if (wnd_) gtk_widget_destroy(wnd_);
    gui_flush();
  }

  // What the canvas must hold after a background rendering of the current view.
  RGBI expected() const {
    RGBI want;
    const RGBI* have = Get_RGBI(area_);
    want.renew(have->width, have->height);
    tarvex::render_background(mc_.map_path, mc_.view, want, tarvex::null_sink());
    tarvex::draw_raster(want, mc_.view, settings_);
    return want;
  }

  GtkAdjustment* hadj() const { return qwid_get_adjustment(Find_Widget(wnd_, "hbar")); }

  tarvex::Settings settings_;
  MapCanvas mc_;
  GtkWidget* wnd_ = nullptr;
  GtkWidget* area_ = nullptr;
  int overlays_ = 0;
};

TEST_F(MapCanvasTest, ShowsTheMapForItsSizeAndFollowsAResize) {
  RGBI* rgbi = Get_RGBI(area_);
  ASSERT_NE(rgbi, nullptr);
  EXPECT_EQ(rgbi->width, 360);
  EXPECT_EQ(rgbi->height, 180);
  EXPECT_FLOAT_EQ(mc_.view.ppl, 1.0f);
  EXPECT_GE(mc_.renderings, 1);
  EXPECT_FALSE(tarvex::map_rendering(mc_.flags));
  EXPECT_GE(overlays_, 1);
  EXPECT_TRUE(rgbi->rgbbuf == expected().rgbbuf);
  EXPECT_EQ(mc_.background.rgb, rgbi->rgbbuf) << "kept as the background of the shading";

  // What the buffer holds reaches the screen (read from the root window: the area's
  // own window may be drawn through a client-side buffer). Other tests' windows on the
  // same display may cover ours for a moment: raise it, redraw, and look again.
  const auto unlike_on_screen = [&] {
    gdk_window_raise(wnd_->window);
    gtk_widget_queue_draw(area_);
    gdk_window_process_all_updates();
    gdk_flush();
    gui_flush();
    gint ox = 0, oy = 0;
    gdk_window_get_origin(area_->window, &ox, &oy);
    GdkImage* img = gdk_drawable_get_image(gdk_get_default_root_window(), ox, oy, 360, 179);
    if (!img) return -1;
    GdkVisual* vis = gdk_drawable_get_visual(gdk_get_default_root_window());
    int unlike = 0;
    for (int y = 0; y < 179; y += 3)
      for (int x = 0; x < 360; x += 3) {
        const guint32 px = gdk_image_get_pixel(img, x, y);
        const unsigned red = (px & vis->red_mask) >> vis->red_shift;
        unlike += (red >> (vis->red_prec - 5)) != static_cast<unsigned>(rgbi->rgbbuf[3 * (y * 360 + x)] >> 3);
      }
    g_object_unref(img);
    return unlike;
  };
  int unlike = unlike_on_screen();
  for (int i = 0; i < 20 && unlike != 0; ++i) {
    g_usleep(50000);
    unlike = unlike_on_screen();
  }
  EXPECT_EQ(unlike, 0);

  gtk_widget_set_size_request(area_, 1000, 400);
  for (int i = 0; i < 400 && Get_RGBI(area_)->width != 1000; ++i) {
    gdk_flush();
    gui_flush();
    g_usleep(5000);
  }
  gui_flush();
  rgbi = Get_RGBI(area_);
  EXPECT_EQ(rgbi->width, 1000);
  EXPECT_FLOAT_EQ(mc_.view.ppl, 400.0f / 180.0f);
  EXPECT_TRUE(rgbi->rgbbuf == expected().rgbbuf);
}

TEST_F(MapCanvasTest, ScrollBarsFollowTheViewAndMoveIt) {
  tarvex::zoom_in_centre(mc_.view);
  map_canvas_set_scroll(mc_);
  gui_flush();
  GtkAdjustment* adj = hadj();
  EXPECT_EQ(adj->upper, 360);
  EXPECT_EQ(adj->page_size, 179);
  EXPECT_EQ(gtk_adjustment_get_value(adj), 90) << "set from the view, without writing back";
  EXPECT_EQ(mc_.view.origin_x, 90);
  EXPECT_EQ(mc_.view.zoom_x, 2);

  // The user drags the bar.
  const int before = mc_.renderings;
  gtk_adjustment_set_value(adj, 120);
  gui_flush();
  EXPECT_EQ(mc_.view.origin_x, 120);
  EXPECT_DOUBLE_EQ(tarvex::map_lon(mc_.view, 0), -60.0);
  EXPECT_GT(mc_.renderings, before);
  EXPECT_TRUE(Get_RGBI(area_)->rgbbuf == expected().rgbbuf);

  // Zoomed out below 1 the bars page as at zoom 1 and the view keeps its zoom.
  tarvex::reset_view(mc_.view);
  tarvex::zoom_out_centre(mc_.view);
  map_canvas_set_scroll(mc_);
  gui_flush();
  EXPECT_EQ(mc_.view.zoom_x, 0.5f);
  EXPECT_EQ(hadj()->page_size, 359);
  EXPECT_TRUE(Get_RGBI(area_)->rgbbuf == expected().rgbbuf);
}

TEST_F(MapCanvasTest, ANewerRequestStopsTheRunningRenderingAndANewOneFollows) {
  int rows = 0, frames_refused = 0;
  bool changed = false;
  mc_.row_drawn = [&](int y) {
    ++rows;
    if (y == 20 && !changed) {
      changed = true;
      frames_refused += !map_canvas_show_frame(mc_, {}, tarvex::TimeRec{});
      tarvex::zoom_in_centre(mc_.view);
      map_canvas_set_scroll(mc_);
    }
  };
  const int before = mc_.renderings;
  map_canvas_request(mc_);
  gui_flush();
  EXPECT_TRUE(changed);
  EXPECT_EQ(frames_refused, 1) << "no frame while the background is rendered";
  EXPECT_EQ(mc_.renderings, before + 1) << "the stopped rendering does not count";
  EXPECT_LT(rows, 2 * 180) << "the first rendering stopped early";
  EXPECT_GT(rows, 180);
  EXPECT_FALSE(tarvex::map_rendering(mc_.flags));
  EXPECT_TRUE(Get_RGBI(area_)->rgbbuf == expected().rgbbuf) << "the canvas shows the newer view";

  // Between renderings a tick's frame is drawn and shown.
  tarvex::SatList none;
  const tarvex::MapScene scene{&none, tarvex::kNoSat, &settings_, nullptr};
  EXPECT_TRUE(map_canvas_show_frame(mc_, scene, tarvex::TimeRec{}));
}

TEST_F(MapCanvasTest, AWindowClosedDuringARenderingEndsIt) {
  int rows = 0;
  mc_.row_drawn = [&](int y) {
    ++rows;
    if (y == 10 && wnd_) {
      gtk_widget_destroy(wnd_);
      wnd_ = nullptr;
    }
  };
  map_canvas_request(mc_);
  gui_flush();
  EXPECT_EQ(rows, 11);
  EXPECT_EQ(mc_.area, nullptr);
  EXPECT_FALSE(tarvex::map_rendering(mc_.flags));
  map_canvas_request(mc_);  // nothing to render into: no callback is scheduled
  EXPECT_EQ(mc_.idle, 0u);
}

}  // namespace
