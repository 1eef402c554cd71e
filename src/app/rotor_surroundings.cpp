// The status fields of the followed satellite, and what they drive: the dials "as"
// and "el" and the polar plot "kp" of the rotor-surroundings panel; and the rotor page.
#include <cmath>
#include <cstdio>
#include <string>

#include "app/main_window_impl.h"
#include "orbit/angles.h"
#include "orbit/timeconv.h"
#include "platform/numbers.h"
#include "predict/track.h"
#include "radio/frequencies.h"
#include "qwid/qwid.h"

namespace tarvex::gui {
namespace {

constexpr RgbColor kYellow{0, 255, 255, 0};
constexpr RgbColor kGreen{0, 0, 255, 0};
constexpr RgbColor kRed{0, 255, 0, 0};
constexpr RgbColor kMagenta{0, 255, 0, 255};
constexpr RgbColor kDarkBlue{0, 0, 0, 136};
constexpr RgbColor kGrey{0, 150, 150, 150};

// Fills every byte with one level: 100 gives the grey ground of the dials, 0 the black ground of
// the plot.
void clear(RGBI& rgbi, std::uint8_t level) { std::fill(rgbi.rgbbuf.begin(), rgbi.rgbbuf.end(), level); }

void refresh(GtkWidget* area) {
  // Only a realized area has a window to paint; before that nothing is refreshed.
  if (area && GTK_WIDGET_REALIZED(area)) Refresh_Rect(area, 0, 0, area->allocation.width, area->allocation.height);
}

// On each resize the buffer is renewed, blanked and the whole panel redrawn; the empty field id
// leaves the "Az" and "El" entries untouched.
gboolean dial_configure(GtkWidget* area, GdkEventConfigure*) {
  Renew_RGBBuf(area);
  if (RGBI* rgbi = Get_RGBI(area)) clear(*rgbi, 100);
  if (MainWindow* mw = main_window_of(area)) draw_surroundings(*mw, "");
  return TRUE;
}

gboolean plot_configure(GtkWidget* area, GdkEventConfigure*) {
  Renew_RGBBuf(area);
  if (RGBI* rgbi = Get_RGBI(area)) clear(*rgbi, 0);
  if (MainWindow* mw = main_window_of(area)) draw_surroundings(*mw, "");
  return TRUE;
}

// A click blanks the dial until the next draw_surroundings paints it again.
gboolean dial_pressed(GtkWidget* area, GdkEventButton*) {
  if (RGBI* rgbi = Get_RGBI(area)) clear(*rgbi, 100);
  refresh(area);
  return TRUE;
}

gboolean plot_pressed(GtkWidget* area, GdkEventButton*) {
  if (RGBI* rgbi = Get_RGBI(area)) clear(*rgbi, 0);
  refresh(area);
  return TRUE;
}

int ipart(double v) { return trunc_to<int>(v); }

// Two strokes from (x, y) back along `angle` (radians, screen direction from the
// centre to the tip), ±0.4 rad about it.
void arrow_head(RGBI& rgbi, const RgbColor& clr, double x, double y, double angle, int len) {
  for (double d : {-0.4, 0.4}) {
    const double a = angle + d;
    draw_rgbline(&rgbi, clr, ipart(x), ipart(y), ipart(x + len * std::cos(a)), ipart(y + len * std::sin(a)));
  }
}

void draw_dial(GtkWidget* area, double angle_deg, int head) {
  RGBI* rgbi = area ? Get_RGBI(area) : nullptr;
  // With no buffer, or one of zero width, there is nothing to draw into.
  if (!rgbi || rgbi->width <= 0) return;
  clear(*rgbi, 100);
  const double w = rgbi->width, h = rgbi->height;
  // The centre sits two thirds of the way down, so mainly the upper half of the disc shows: angle
  // 0 points left, 90 straight up, 180 right. With h = 90 the centre is at y = 60, the radius 45
  // and the needle 40, so at 90 degrees the tip is at y = 20.
  const double cx = w / 2, cy = h / 1.5;
  draw_rgbcircle(rgbi, kDarkBlue, ipart(cx), ipart(cy), ipart(h / 2), true);
  draw_rgbcircle(rgbi, kGrey, ipart(cx), ipart(cy), ipart(h / 2 - 10), true);
  const double len = h / 2 - 5;
  const double a = deg_to_rad(angle_deg);
  // Screen y grows downwards, so subtracting the sine moves the tip up.
  const double ex = cx - len * std::cos(a), ey = cy - len * std::sin(a);
  draw_rgbline(rgbi, kYellow, ipart(cx), ipart(cy), ipart(ex), ipart(ey));
  // The strokes point back towards the centre side: along the needle reversed.
  arrow_head(*rgbi, kYellow, ex, ey, a, head);
  refresh(area);
}

struct PlotPoint {
  int x, y;
};

// A polar projection with the zenith at the centre and the horizon on radius r, north up and east
// right. With size 200 (r = 80), elevation 45 and azimuth 90 give k = 40 and the point (140, 100);
// elevation 90 gives the centre, and a negative elevation lands outside r.
PlotPoint plot_point(int size, double el_deg, double az_deg) {
  const double r = size / 2.0 - 20;
  const double k = r * (1 - el_deg / 90);
  const double az = deg_to_rad(az_deg);
  return {ipart(size / 2.0 + k * std::sin(az)), ipart(size / 2.0 - k * std::cos(az))};
}

// Hours are not wrapped, e.g. 3725 seconds gives "AOS=01:02:05".
std::string interval_text(const char* what, std::int64_t seconds) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%s=%02lld:%02lld:%02lld", what, static_cast<long long>(seconds / 3600),
                static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
  return buf;
}

void draw_plot(MainWindow& mw, double rot_el, double rot_az, int head) {
  GtkWidget* area = Find_Widget(mw.window, "kp");
  RGBI* rgbi = area ? Get_RGBI(area) : nullptr;
  if (!rgbi || rgbi->width <= 0) return;
  clear(*rgbi, 0);
  // The plot's geometry is the configured size, whatever room the area was given.
  const int size = mw.s.compass_size;
  const int c = size / 2;
  const double r = size / 2.0 - 20;
  // With k = r(1 - el/90) the rings r, r/1.5 and r/3 are elevations 0, 30 and 60 degrees.
  for (double ring : {r, r / 1.5, r / 3}) draw_rgbcircle(rgbi, kGreen, c, c, ipart(ring), false);
  draw_rgbcircle(rgbi, kGreen, c, c, 5, true);
  // The two axes through the centre: west to east and north to south.
  draw_rgbline(rgbi, kGreen, 0, c, size - 1, c);
  draw_rgbline(rgbi, kGreen, c, 0, c, size - 1);

  const PassTrack& track = mw.app.track;
  const Satellite* followed = followed_sat(mw.app);
  if (followed && !track.points.empty()) {
    const TrackPoint* prev = nullptr;
    PlotPoint last{}, before{};
    // Each point is joined to the one before it; at the end `last` is the final point and `before`
    // the one ahead of it.
    for (const TrackPoint& p : track.points) {
      const PlotPoint q = plot_point(size, rad_to_deg(p.elev), rad_to_deg(p.azim));
      if (prev) {
        draw_rgbline(rgbi, kYellow, last.x, last.y, q.x, q.y);
        before = last;
      }
      last = q;
      prev = &p;
    }
    if (track.points.size() > 1) {
      // The direction of the final segment; turned by pi, the two strokes run back along it, so
      // the head points the way the track goes.
      const double dir = std::atan2(last.y - before.y, last.x - before.x);
      arrow_head(*rgbi, kYellow, last.x, last.y, dir + kPiD, head);
    }
  }

  // A red dot for the rotor; the magenta satellite dot follows it, and without a followed
  // satellite it is drawn on the rotor's spot.
  const PlotPoint rot = plot_point(size, rot_el, rot_az);
  draw_rgbcircle(rgbi, kRed, rot.x, rot.y, 5, true);
  double sat_el = rot_el, sat_az = rot_az;
  if (followed) {
    const LookAngles& l = followed->look;
    // The look angles are held in degrees or radians, as in_degrees tells.
    sat_el = l.in_degrees ? l.elev : rad_to_deg(l.elev);
    sat_az = l.in_degrees ? l.azim : rad_to_deg(l.azim);
  }
  const PlotPoint sp = plot_point(size, sat_el, sat_az);
  draw_rgbcircle(rgbi, kMagenta, sp.x, sp.y, 4, true);

  if (followed && !track.points.empty()) {
    TimeRec now = mw.app.now;
    const std::int64_t t = tm_to_unix(now);
    // Seconds to AOS and LOS from the shown time: a countdown to AOS while it is at least 1 s
    // ahead, then to LOS, and "AOS=?" once LOS is past as well.
    const std::int64_t to_aos = track.aos_time - t, to_los = track.los_time - t;
    std::string text;
    if (to_aos >= 1) text = interval_text("AOS", to_aos);
    else if (to_los < 1) text = "AOS=?";
    else text = interval_text("LOS", to_los);
    draw_rgbstring(rgbi, kYellow, 10, size - 20, text);
    draw_rgbstring(rgbi, kYellow, 10, 20, followed->name);
  }
  refresh(area);
}

// The dial angles of the rotor position: a west pass turns the other way round, and an
// azimuth in the back half is taken over the top.
void dial_angles(const RotorOut& r, double& e, double& a) {
  e = r.elev;
  a = r.azim;
  if (!r.east) {
    a -= 180;
    e = 180 - e;
    if (a < 0) a += 360;
  }
  // fmod brings azimuths of 360 or more back into range, e.g. 370 becomes 10.
  a = std::fmod(a, 360.0);
  if (a < 0) a += 360;
  if (a > 200 && a < 340) {
    e = 180 - e;
    a -= 180;
  }
  a = std::fmod(a, 360.0);
  if (a < 0) a += 360;
}

}  // namespace

void draw_surroundings(MainWindow& mw, std::string_view changed) {
  if (!mw.window) return;
  double e, a;
  if (mw.readback) {
    // The rotator's own report: a plain azimuth and elevation.
    RotorOut reported;
    reported.azim = static_cast<float>(mw.readback->azim);
    reported.elev = static_cast<float>(mw.readback->elev);
    // Marked east so the west-pass turn is not applied to a position the rotator reported itself.
    reported.east = true;
    dial_angles(reported, e, a);
  } else {
    dial_angles(mw.app.rotor_out, e, a);
  }
  // Only the field whose change caused the call is written; the entries show the dial angles, not
  // the raw ones.
  if (changed == "^azim") Set_Entry(mw.window, "Az", "%.1f", a);
  if (changed == "^elev") {
    // Above 90 the angle was taken over the top: 160 shows as "20.0 / 160.0".
    if (e > 90) Set_Entry(mw.window, "El", "%.1f / %.1f", 180 - e, e);
    else Set_Entry(mw.window, "El", "%.1f", e);
  }
  // Nothing to draw while the panel is hidden; it is drawn when it is shown.
  GtkWidget* part = Find_Widget(mw.window, "!surpart");
  if (!part || !GTK_WIDGET_VISIBLE(part)) return;
  // The arrow heads are a twelfth of half the plot size: 240 gives 10 pixels.
  const int head = (mw.s.compass_size / 2) / 12;
  draw_dial(Find_Widget(mw.window, "as"), a, head);
  draw_dial(Find_Widget(mw.window, "el"), e, head);
  draw_plot(mw, e, a, head);
}

void status_entry_changed(GtkWidget* entry, char* id) {
  MainWindow* mw = main_window_of(entry);
  if (!mw || !id) return;
  draw_surroundings(*mw, id);
}

void MainWindowView::show_satellite(const Satellite& sat, const LookAngles&) {
  // Only the selected satellite fills the status fields.
  if (!sat.sel) return;
  MainWindow& mw = mw_;
  GtkWidget* w = mw.window;
  const LookAngles& l = sat.look;
  mw.shown_elev_deg = static_cast<float>(rad_to_deg(l.elev));
  mw.have_shown_elev = true;
  Set_Entry(w, "^lon", "%.1f", rad_to_deg(sat.subsat.lon));
  Set_Entry(w, "^lat", "%.1f", rad_to_deg(sat.subsat.lat));
  // With show_rotor set, the fields show the rotor's output instead of the satellite's look
  // angles.
  if (mw.app.show_rotor) {
    const RotorOut& r = mw.app.rotor_out;
    Set_Entry(w, "^elev", "%.1f", static_cast<double>(r.elev));
    Set_Entry(w, "^azim", "%.1f", static_cast<double>(r.azim));
    Set_Entry(w, "^X", "%.1f", static_cast<double>(r.x));
    Set_Entry(w, "^Y", "%.1f", static_cast<double>(r.y));
  } else {
    Set_Entry(w, "^elev", "%.1f", rad_to_deg(l.elev));
    Set_Entry(w, "^azim", "%.1f", rad_to_deg(l.azim));
    // The mount angles as track files and tarvex-cli show them: 90 - the angle.
    Set_Entry(w, "^X", "%.1f", 90.0 - rad_to_deg(l.x_angle));
    Set_Entry(w, "^Y", "%.1f", 90.0 - rad_to_deg(l.y_angle));
  }
  // The range in metres is shown in whole kilometres, the fraction dropped.
  Set_Entry(w, "^Dist [km]", "%d", trunc_to<int>(l.range_m / 1000));
  Set_Entry(w, "^Dopp [ppm]", "%.1f", l.doppler_ppm);
  // The shift of the satellite's own downlink: what a receiver has to follow.
  if (const double down = nominal_downlink_hz(sat, &mw.run.radio.freqs); down > 0)
    Set_Entry(w, "^Dopp [Hz]", "%.0f", down * l.doppler_ppm * 1e-6);
  else
    Set_Entry(w, "^Dopp [Hz]", "%s", "-");

  int r = 0, g = 0, b = 0;
  // With pass flipping on and a pass high enough, the azimuth and elevation texts turn red at a
  // pointing error of 0.1 or more and green below it; in any other case they are black.
  if (mw.s.highpass_flip && sat.pass.max_elev >= mw.s.passflip_if_maxelev) {
    if (mw.app.rotor_out.point_err >= 0.1f) r = 255;
    else g = 136;
  }
  for (const char* id : {"^azim", "^elev"})
    if (GtkWidget* e = Find_Widget(w, id)) Set_Widgetcolor(e, 't', r, g, b);
}

GtkWidget* build_surroundings(MainWindow& mw) {
  const int s = mw.s.compass_size;
  // The dials take half the plot's width and two thirds of that as height: a size of 240 gives 120
  // by 80.
  const int dw = s / 2, dh = static_cast<int>((s / 2) / 1.5);
  GtkWidget* as = Create_Drawable1("as", dw, dh, dial_configure, dial_pressed, nullptr, nullptr);
  GtkWidget* el = Create_Drawable1("el", dw, dh, dial_configure, dial_pressed, nullptr, nullptr);
  GtkWidget* kp = Create_Drawable1("kp", s, s, plot_configure, plot_pressed, nullptr, nullptr);
  GtkWidget* az_label = Create_Entry("Az", nullptr, "%-5s", "");
  GtkWidget* el_label = Create_Entry("El", nullptr, "%-5s", "");
  // The two dials side by side, each over its entry, with the polar plot below them.
  GtkWidget* dials = Pack(nullptr, 'h', Pack("", 'v', as, 1, az_label, 1, NULL), 1,
                          Pack("", 'v', el, 1, el_label, 1, NULL), 1, NULL);
  return Pack(nullptr, 'v', Pack(nullptr, 'v', dials, 1, Pack("", 'v', kp, 1, NULL), 1, NULL), 1, NULL);
}

GtkWidget* build_rotor_page() {
  // Three columns: a header row, then per quantity a label and its AX and EY entries.
  GtkWidget* table = Create_ButtonArray("", QwidCallback(), 3,                                        //
                                        LABEL, "", LABEL, "AX", LABEL, "EY",                          //
                                        LABEL, "status", ENTRY_NOFUNC, "!statax", "%15s", "",         //
                                        ENTRY_NOFUNC, "!statey", "%15s", "",                          //
                                        LABEL, "position", ENTRY_NOFUNC, "!cntax", "%15s", "",        //
                                        ENTRY_NOFUNC, "!cntey", "%15s", "",                           //
                                        LABEL, "degree", ENTRY_NOFUNC, "!degrax", "%15s", "",         //
                                        ENTRY_NOFUNC, "!degrey", "%15s", "",                          //
                                        LABEL, "requested degree", ENTRY_NOFUNC, "!reqdegrax", "%15s", "",  //
                                        ENTRY_NOFUNC, "!reqdegrey", "%15s", "",                       //
                                        LABEL, "error degree", ENTRY_NOFUNC, "!errrax", "%15s", "",   //
                                        ENTRY_NOFUNC, "!errrey", "%15s", "", 0);
  return table;
}

}  // namespace tarvex::gui
