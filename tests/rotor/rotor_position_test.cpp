// Rotor position, the values that go out, and the serial and network command texts.
#include "rotor/rotor_position.h"

#include <gtest/gtest.h>

#include "orbit/angles.h"
#include "prefs/settings.h"

namespace tarvex {
namespace {

float rad(double deg) { return static_cast<float>(deg_to_rad(deg)); }

LookAngles pointing(double elev, double azim, double x = 0, double y = 0, bool flipped = false) {
  LookAngles l;
  l.elev = rad(elev);
  l.azim = rad(azim);
  l.x_angle = rad(x);
  l.y_angle = rad(y);
  l.flipped = flipped;
  return l;
}

Satellite followed(std::int32_t east_pass = 1, std::int32_t kind = SAT_NORMAL) {
  Satellite sat;
  sat.sel = 1;
  sat.kind = kind;
  sat.pass.east = east_pass;
  return sat;
}

TEST(RotorCompute, InViewAnglesAndTheDirectionRules) {
  struct Case {
    bool x_west, y_south;
    double x_in, y_in, x_out, y_out;
  } cases[] = {
      {false, false, 30, 20, 60, 70},
      {true, false, 30, 20, 120, 70},
      {false, true, 30, 20, 60, 110},
  };
  for (const Case& c : cases) {
    Settings s;
    s.x_dir_0_west = c.x_west;
    s.y_dir_0_south = c.y_south;
    Satellite sat = followed(0);
    RotorOut out;
    rotor_compute(pointing(45.6, 123.4, c.x_in, c.y_in), sat, true, {}, s, out);
    EXPECT_TRUE(out.valid);
    EXPECT_NEAR(out.elev, 45.6, 1e-4);
    EXPECT_NEAR(out.azim, 123.4, 1e-4);
    EXPECT_NEAR(out.x, c.x_out, 1e-4);
    EXPECT_NEAR(out.y, c.y_out, 1e-4);
    EXPECT_FALSE(out.east);  // the pass's flag: a west pass
  }
}

TEST(RotorCompute, FlippedPassGoesNegativeAndCountsEast) {
  Settings s;
  Satellite sat = followed(0);
  RotorOut out;
  LookAngles p = pointing(80, 300);
  p.flipped = true;
  p.point_err = 0.25f;
  rotor_compute(p, sat, true, {}, s, out);
  EXPECT_NEAR(out.azim, -60, 1e-3);
  EXPECT_TRUE(out.east);
  EXPECT_EQ(sat.pass.east, 1);  // written back into the pass
  EXPECT_FLOAT_EQ(out.point_err, 0.25f);
  // Not flipped, 300 stays 300.
  rotor_compute(pointing(20, 300), sat, true, {}, s, out);
  EXPECT_NEAR(out.azim, 300, 1e-3);
}

TEST(RotorCompute, ParkingUnselectedAndForced) {
  Settings s;
  s.stormpos_x = 91;
  s.stormpos_y = 92;
  s.stormpos_elev = 85;
  s.stormpos_azim = 10;
  Satellite sat = followed(0);
  RotorOut out;
  rotor_compute(pointing(-5, 123.4, 30, 20), sat, false, {}, s, out);
  EXPECT_EQ(out.elev, 85);
  EXPECT_EQ(out.azim, 10);
  EXPECT_EQ(out.x, 91);
  EXPECT_EQ(out.y, 92);
  EXPECT_TRUE(out.east);

  // A satellite that is not followed leaves the output as it was.
  Satellite other = followed(0);
  other.sel = 0;
  rotor_compute(pointing(45, 45), other, true, {}, s, out);
  EXPECT_EQ(out.azim, 10);

  // Forcing wins even so, and changes only the four angles.
  RotorForcing f{true, rad(12.5), rad(200), rad(33), rad(44)};
  rotor_compute(pointing(45, 45), other, true, f, s, out);
  EXPECT_NEAR(out.elev, 12.5, 1e-4);
  EXPECT_NEAR(out.azim, 200, 1e-4);
  EXPECT_NEAR(out.x, 33, 1e-4);
  EXPECT_NEAR(out.y, 44, 1e-4);
  EXPECT_TRUE(out.east);
}

TEST(PositionCommand, ValuesAndFlag) {
  Settings s;
  RotorOut out;
  out.azim = 200;
  out.elev = 30;
  out.x = 70;
  out.y = 80;
  out.east = true;
  const Satellite sun = followed(1, SAT_SUN);
  PositionCommand c = position_command(out, sun, s, 0);
  EXPECT_EQ(c.east, 0);  // the Sun at azimuth 200 is a west pass
  EXPECT_EQ(c.first, 200);
  EXPECT_EQ(c.second, 30);
  out.azim = 100;
  EXPECT_EQ(position_command(out, sun, s, 0).east, 1);
  EXPECT_EQ(position_command(out, followed(), s, 'w').east, 0);
  s.rotortype_xy = true;
  out.east = false;
  c = position_command(out, followed(), s, 0);
  EXPECT_EQ(c.east, 1);
  EXPECT_EQ(c.first, 70);
  EXPECT_EQ(c.second, 80);
}

TEST(FormatPoscmd, FormatsFromTheSetting) {
  struct Case {
    const char* format;
    int east;
    float first, second;
    const char* expected;
  } cases[] = {
      {"%d,%d,%d", 1, 123.4f, 45.6f, "1,123,46\n"},
      {"%d,%05.1f,%05.1f", 1, 123.4f, 45.6f, "1,123.4,045.6\n"},
      {"%05.1f,%05.1f", 1, 30, 60, "030.0,060.0\n"},
      {"%d,%d", 0, -60.6f, 10.5f, "-61,11\n"},         // nearest, both signs
      {"%d,%d", 0, -60.4f, -0.5f, "-60,-1\n"},         // halves away from zero
      {"%d,%d\\r", 1, 1, 2, "1,2\r"},                  // typed \r: a carriage return only
      {"%d,%d\\n", 1, 1, 2, "1,2\n"},
      {"W%03d %03d", 1, 5, 45, "W005 045\n"},
      {"%f,%d", 1, 1.5f, 2.25f, "1.500000,2.250000\n"},  // an 'f' makes every value a decimal
      {"%d,%f,%d", 0, 1.5f, 2.25f, "0,1.500000,2.250000\n"},  // but the flag of three stays whole
      {"AZ%d EL%d deg", 1, 1, 2, "AZ1 EL2 deg\n"},     // letters of the text stay as typed
      {"%s %n %x %d", 1, 7, 8, "%s %n %x 7\n"},        // nothing else is a conversion
      {"%d,%d,%d,%d", 1, 7, 8, "7,8,%d,%d\n"},         // no argument left: the text stays
      {"100%% %d", 1, 7, 8, "100% 1\n"},            // three %: the flag comes first
      {"", 1, 7, 8, "\n"},
  };
  std::string out;
  for (const Case& c : cases) {
    format_poscmd(out, c.format, c.east, c.first, c.second);
    EXPECT_EQ(out, c.expected) << c.format;
  }
  // However wide the fields, the text is cut to 97 characters before its line end.
  format_poscmd(out, "%300d,%300d,%300d", 1, 2, 3);
  EXPECT_EQ(out.size(), kPoscmdTextMax + 1);
  EXPECT_EQ(out.back(), '\n');
}

TEST(FormatPoscmd, NetworkCommandAndLastSent) {
  std::string out;
  format_gotopos(out, PositionCommand{1, 123.4f, 45.6f});
  EXPECT_EQ(out, "gotopos=1,123.4,45.6\n");
  format_gotopos(out, PositionCommand{0, -60.04f, 1e30f});
  EXPECT_LT(out.size(), 100u);  // cut to a protocol line
  EXPECT_EQ(out.rfind("gotopos=0,-60.0,", 0), 0u);

  EXPECT_EQ(last_sent_text("gotopos=1,123.4,45.6\n", 3), "gotopos=1,123.4,45.6\\n                  " "     [3]");
  EXPECT_EQ(last_sent_text("1,2\r", 0).substr(0, 6), "1,2\\r ");
  EXPECT_EQ(last_sent_text("", 4), "No connection!");
}

}  // namespace
}  // namespace tarvex
