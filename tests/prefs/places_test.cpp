#include "prefs/places.h"

#include <gtest/gtest.h>

#include <string>

#include "support/recording_sink.h"
#include "support/sandbox.h"

namespace tarvex {
namespace {

using test::RecordingSink;
using test::Sandbox;

std::vector<Waypoint> read_text(const std::string& text, RecordingSink& sink) {
  Sandbox box;
  auto r = read_places_file(box.write("places.gpx", text), sink);
  EXPECT_TRUE(r.has_value());
  return r.value_or(std::vector<Waypoint>{});
}

TEST(Places, HandWrittenGpxFileGivesItsWaypointsWithTheOddCasesDecided) {
  RecordingSink sink;
  auto wps = read_places_file(std::string(TARVEX_TEST_DATA) + "/places/cities.gpx", sink);
  ASSERT_TRUE(wps.has_value());
  struct Want {
    const char* name;
    float lat, lon;
  };
  // The name of 60 characters keeps its first 49; the nameless waypoint is listed with an
  // empty name; the one without a longitude is skipped and the list goes on.
  const Want want[] = {{"Utrecht", 52.090737f, 5.121420f},
                       {"Sydney", -33.868820f, 151.209290f},
                       {"Reykjavik", 64.146582f, -21.942635f},
                       {"Ushuaia, Tierra del Fuego: southernmost city in t", -54.801912f, -68.302951f},
                       {"", 0.0f, -78.455834f},
                       {"Tokyo", 35.689487f, 139.691711f}};
  ASSERT_EQ(wps->size(), std::size(want));
  for (std::size_t i = 0; i < std::size(want); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ((*wps)[i].name, want[i].name);
    EXPECT_FLOAT_EQ((*wps)[i].lat, want[i].lat);
    EXPECT_FLOAT_EQ((*wps)[i].lon, want[i].lon);
  }
  EXPECT_EQ((*wps)[3].name.size(), kPlaceNameMax);
  EXPECT_NE(sink.diags.find("'Madrid without longitude' has no longitude"), std::string::npos) << sink.diags;
}

TEST(Places, EmptyFileAndMissingFile) {
  RecordingSink sink;
  EXPECT_TRUE(read_text("", sink).empty());
  EXPECT_FALSE(read_places_file("/nonexistent/places.gpx", sink).has_value());
}

TEST(Places, WaypointWithoutLatitudeEndsTheList) {
  RecordingSink sink;
  auto wps = read_text(
      "<wpt lat=\"1\" lon=\"2\"><name>A</name></wpt>\n"
      "<wpt lon=\"3\"><name>B</name></wpt>\n"
      "<wpt lat=\"4\" lon=\"5\"><name>C</name></wpt>\n",
      sink);
  ASSERT_EQ(wps.size(), 1u);
  EXPECT_EQ(wps[0].name, "A");
}

// A line longer than the old 999-character pieces is read whole, so a marker past that
// point is found; a line too long to read at all skips its waypoint whole, never a
// value read from half a marker.
TEST(Places, LongLinesAreReadWholeOrTheirWaypointIsSkippedWhole) {
  RecordingSink sink;
  const std::string pad(995, ' ');
  const std::string huge(kPlacesLineMax + 10, 'x');
  auto wps = read_text("<wpt" + pad + "lat=\"12.5\" lon=\"7.25\">\n<name>Long</name>\n</wpt>\n" +
                           "<wpt lat=\"1\" lon=\"2\">\n<desc>" + huge + "</desc>\n<name>Huge</name>\n</wpt>\n" +
                           "<wpt lat=\"3\" lon=\"4\"><name>After</name></wpt>\n",
                       sink);
  ASSERT_EQ(wps.size(), 2u);
  EXPECT_EQ(wps[0].name, "Long");
  EXPECT_FLOAT_EQ(wps[0].lat, 12.5f);
  EXPECT_FLOAT_EQ(wps[0].lon, 7.25f);
  EXPECT_EQ(wps[1].name, "After");
  EXPECT_NE(sink.diags.find("line 5 is longer than"), std::string::npos) << sink.diags;
  EXPECT_NE(sink.diags.find("'Huge' ending at line 7 skipped: over-long line"), std::string::npos) << sink.diags;
}

TEST(Places, CoordinateThatIsNoNumberSkipsItsWaypoint) {
  RecordingSink sink;
  auto wps = read_text(
      "<wpt lat=\"nan\" lon=\"2\"><name>Bad</name></wpt>\n"
      "<wpt lat=\"3\" lon=\"4\"><name>Good</name></wpt>\n",
      sink);
  ASSERT_EQ(wps.size(), 1u);
  EXPECT_EQ(wps[0].name, "Good");
}

}  // namespace
}  // namespace tarvex
