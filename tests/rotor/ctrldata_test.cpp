// Parsing of the controller's monitor reports and calibration status lines.
#include "rotor/ctrldata.h"

#include <gtest/gtest.h>

#include "rotor/rotor_test_support.h"

namespace tarvex {
namespace {

TEST(ParseCtrldata, ItemsAndTheirTexts) {
  struct Row {
    const char* text;
    const char* label;  // the name it goes by where it is shown
    ControllerValue which;
    const char* shown;
  } rows[] = {
      {"spd=[12.7,-3.2]", "speed", ControllerValue::Speed, "12 , -3"},  // truncated toward zero
      {"subsat=[52.1,5.2]", "subsat", ControllerValue::SubSat, "52.1 , 5.2"},
      {"pos=[123.4,45.6]", "curpos", ControllerValue::CurPos, "123.4 , 45.6"},
      {"req=[-1.25,200]", "reqpos", ControllerValue::ReqPos, "-1.2 , 200.0"},
      {"xy=[30,60]", "X/Y", ControllerValue::XY, "30.0 , 60.0"},
      {"ae=[1,2]", "AZI/ELE", ControllerValue::AziEle, "1.0 , 2.0"},
      {"ax/ey=[3,4]", "to rot", ControllerValue::ToRot, "3.0 , 4.0"},
      {"ew=1", "east pass", ControllerValue::EastPass, "1"},
      {"pos[7,8]", "curpos", ControllerValue::CurPos, "7.0 , 8.0"},          // the name may end at "["
      {"pos=[7]", "curpos", ControllerValue::CurPos, "7.0 , 0.0"},           // a missing second number is 0
      {"pos=5", "curpos", ControllerValue::CurPos, "5.0 , 0.0"},             // a single value
      {"pos=[abc,def]", "curpos", ControllerValue::CurPos, "0.0 , 0.0"},     // unparsable numbers convert to 0
      {"spd=[1e30,nan]", "speed", ControllerValue::Speed, "2147483647 , 0"}, // held in range, no undefined cast
  };
  for (const auto& r : rows) {
    test::RotorRecorder sink;
    const CtrlData d = parse_ctrldata(r.text, &sink);
    ASSERT_EQ(d.shown.size(), 1u) << r.text;
    EXPECT_EQ(d.shown[0].which, r.which) << r.text;
    EXPECT_EQ(controller_value_label(d.shown[0].which), r.label) << r.text;
    EXPECT_EQ(d.shown[0].text, r.shown) << r.text;
    EXPECT_EQ(sink.value_shown(r.which), r.shown) << r.text;
  }
}

TEST(ParseCtrldata, TimeSplitsIntoDateAndTime) {
  test::RotorRecorder sink;
  parse_ctrldata("time=2024-05-01_12:00:00", &sink);
  EXPECT_EQ(sink.value_shown(tarvex::ControllerValue::Date), "2024-05-01");
  EXPECT_EQ(sink.value_shown(tarvex::ControllerValue::Time), "12:00:00");
  parse_ctrldata("time=2024-05-02", &sink);
  EXPECT_EQ(sink.value_shown(tarvex::ControllerValue::Date), "2024-05-02");
  EXPECT_EQ(sink.value_shown(tarvex::ControllerValue::Time), "??");
}

TEST(ParseCtrldata, WholeLineSubsatHeightAndUnknowns) {
  const CtrlData d = parse_ctrldata(
      "subsat=[52.1,5.2]  bogus=[1,2] pos=[1,2]\r\nheight=812.5 subsatellite=[9,9] ew", nullptr);
  EXPECT_TRUE(d.has_subsat);
  EXPECT_FLOAT_EQ(d.subsat_lat, 52.1f);
  EXPECT_FLOAT_EQ(d.subsat_lon, 5.2f);
  ASSERT_TRUE(d.height);
  EXPECT_FLOAT_EQ(*d.height, 812.5f);
  // "bogus" and "subsatellite" are not known names; a bare "ew" is an item without value.
  ASSERT_EQ(d.shown.size(), 3u);
  EXPECT_EQ(d.shown[0].which, ControllerValue::SubSat);
  EXPECT_EQ(d.shown[1].which, ControllerValue::CurPos);
  EXPECT_EQ(d.shown[2].which, ControllerValue::EastPass);
  EXPECT_EQ(d.shown[2].text, "0");
  EXPECT_TRUE(parse_ctrldata(" \r\n", nullptr).shown.empty());
}

// What the program takes over from a reply must be a finite number in its range;
// otherwise it is neither stored nor shown, and the reply names it.
TEST(ParseCtrldata, SubPointAndHeightOutsideTheirRangeAreRefused) {
  struct Row {
    const char* text;
    const char* refused;  // nullptr: taken
  } rows[] = {
      {"subsat=[nan,inf]", "subsat=[nan,inf]: latitude is not a number"},
      {"subsat=[52.1,inf]", "subsat=[52.1,inf]: longitude is not finite"},
      {"subsat=[91,5]", "subsat=[91,5]: latitude is out of range (-90..90)"},
      {"subsat=[52,1e30]", "subsat=[52,1e30]: longitude is out of range (-360..360)"},
      {"subsat=[abc,5]", "subsat=[abc,5]: latitude is not a number"},
      {"height=inf", "height=inf: height is not finite"},
      {"height=-5", "height=-5: height is out of range (0..200000000000)"},
      {"height=", "height=: height is not a number"},
      {"subsat=[-90,359.9]", nullptr},
      {"subsat=[52.1]", nullptr},  // the second number missing reads as 0
      {"height=0", nullptr},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    test::RotorRecorder sink;
    const CtrlData d = parse_ctrldata(std::string("pos=[1,2] ") + r.text, &sink);
    EXPECT_EQ(sink.value_shown(tarvex::ControllerValue::CurPos), "1.0 , 2.0");  // the rest of the reply is still shown
    if (r.refused) {
      EXPECT_EQ(d.refused, r.refused);
      EXPECT_FALSE(d.has_subsat);
      EXPECT_FALSE(d.height);
      EXPECT_EQ(sink.value_shown(tarvex::ControllerValue::SubSat), "<unset>");
    } else {
      EXPECT_EQ(d.refused, "");
      EXPECT_TRUE(d.has_subsat || d.height);
    }
  }
  // Only the first refusal is named.
  EXPECT_EQ(parse_ctrldata("height=inf subsat=[nan,0]", nullptr).refused, "height=inf: height is not finite");
}

TEST(StatusLine, CalibrationStatesAndCounts) {
  struct Row {
    const char* line;
    const char *ax, *ey, *axcnt, *eycnt;
  } rows[] = {
      {"STAT: cntax=120 cntey=40", "?", "?", "120", "40"},
      {"STAT: ax=4 ey=5 cntax=0 cntey=0", "ready", "timeout", "0", "0"},
      {"STAT: ax=0 ey=1", "not done", "started", "<unset>", "<unset>"},
      {"STAT: ax=2 ey=3 cntax=7", "got pulses", "stopped at end", "7", "<unset>"},
      {"STAT: ax=6 ey=-1", "???", "?", "<unset>", "<unset>"},
      // A number beyond an int: the line gives nothing at all.
      {"STAT: ax=99999999999999999999 ey=x", "<unset>", "<unset>", "<unset>", "<unset>"},
      {"STAT: ax=4 ey=4 cntax=2147483648 cntey=0", "<unset>", "<unset>", "<unset>", "<unset>"},
      {"STAT: cntax=-2147483649", "<unset>", "<unset>", "<unset>", "<unset>"},
      {"STAT: ax=4 ey=4 cntax=-2147483648 cntey=2147483647", "ready", "ready", "-2147483648", "2147483647"},
      {"STAT: ax=nan ey=4", "?", "?", "<unset>", "<unset>"},  // no number: no match, as before
      {"STAT:", "?", "?", "<unset>", "<unset>"},
  };
  for (const auto& r : rows) {
    test::RotorRecorder sink;
    show_status_line(parse_status_line(r.line), sink);
    EXPECT_EQ(sink.calibration_shown(tarvex::RotorAxis::X), r.ax) << r.line;
    EXPECT_EQ(sink.calibration_shown(tarvex::RotorAxis::Y), r.ey) << r.line;
    EXPECT_EQ(sink.pulses_shown(tarvex::RotorAxis::X), r.axcnt) << r.line;
    EXPECT_EQ(sink.pulses_shown(tarvex::RotorAxis::Y), r.eycnt) << r.line;
  }
}

}  // namespace
}  // namespace tarvex
