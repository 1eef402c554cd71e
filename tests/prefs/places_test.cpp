/*
 * Checks how read_places_file and read_places_text turn GPX-like text into a list of Waypoint:
 * which elements count as waypoints, how coordinates are parsed and range-checked, how names are
 * cut and made printable, which faults skip one waypoint and which end the list, and what is
 * written to the RecordingSink. Each test builds its input as a Sandbox file or an in-memory
 * string, then compares the names and coordinates it gets back. Where the sink is compared with ""
 * the test expects no message at all, so any new diagnostic fails it.
 */
#include "prefs/places.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "support/recording_sink.h"
#include "support/sandbox.h"

namespace tarvex {
namespace {

using test::RecordingSink;
using test::Sandbox;

// Writes the text to a fresh sandbox file and reads it through the file path. It expects success,
// and on failure it returns an empty list so that the caller's size checks report the problem
// instead of dereferencing an empty result.
std::vector<Waypoint> read_text(const std::string& text, RecordingSink& sink) {
  Sandbox box;
  auto r = read_places_file(box.write("places.gpx", text), sink);
  EXPECT_TRUE(r.has_value());
  return r.value_or(std::vector<Waypoint>{});
}

TEST(Places, HandWrittenGpxFileGivesItsWaypointsWithTheOddCasesDecided) {
  RecordingSink sink;
  // TARVEX_TEST_DATA is the data directory given by the build; this fixture holds the odd cases
  // listed in the comment below.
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
  // The count is checked with ASSERT first so that the index loop below can never run past the end
  // of the result.
  ASSERT_EQ(wps->size(), std::size(want));
  for (std::size_t i = 0; i < std::size(want); ++i) {
    // Each failure is tagged with the row index, so a wrong coordinate points straight at its
    // city.
    SCOPED_TRACE(i);
    EXPECT_EQ((*wps)[i].name, want[i].name);
    // EXPECT_FLOAT_EQ allows a few units in the last place, so a decimal literal and the parser's
    // float of the same text still match.
    EXPECT_FLOAT_EQ((*wps)[i].lat, want[i].lat);
    EXPECT_FLOAT_EQ((*wps)[i].lon, want[i].lon);
  }
  // Ties the expected cut to the constant: with the 49-character name above, this only holds while
  // kPlaceNameMax is 49.
  EXPECT_EQ((*wps)[3].name.size(), kPlaceNameMax);
  // A waypoint skipped for a missing coordinate is reported by its own name, so the user can find
  // it in the file.
  EXPECT_NE(sink.diags.find("'Madrid without longitude' has no longitude"), std::string::npos) << sink.diags;
}

TEST(Places, EmptyFileAndMissingFile) {
  RecordingSink sink;
  // An empty file is a successful read of nothing, while a missing file gives no value at all;
  // callers can tell the two apart.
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
  // B has no latitude, so reading stops there and C is never reached. A missing longitude, as in
  // the fixture above, only skips its own waypoint.
  ASSERT_EQ(wps.size(), 1u);
  EXPECT_EQ(wps[0].name, "A");
}

// A line of any length is read whole: markers far along it are found, and the
// waypoint after it is read and named as itself.
TEST(Places, LongLinesAreReadWhole) {
  RecordingSink sink;
  // 995 blanks push the lat attribute past the thousandth character of its line, and the 100 KiB
  // desc is far longer than any line buffer. Neither may cut the line or carry its text into the
  // next waypoint.
  const std::string pad(995, ' ');
  const std::string huge(100 * 1024, 'x');
  auto wps = read_text("<wpt" + pad + "lat=\"12.5\" lon=\"7.25\">\n<name>Long</name>\n</wpt>\n" +
                           "<wpt lat=\"1\" lon=\"2\">\n<desc>" + huge + "</desc>\n<name>Huge</name>\n</wpt>\n" +
                           "<wpt lat=\"3\" lon=\"4\"><name>After</name></wpt>\n",
                       sink);
  ASSERT_EQ(wps.size(), 3u);
  EXPECT_EQ(wps[0].name, "Long");
  EXPECT_FLOAT_EQ(wps[0].lat, 12.5f);
  EXPECT_FLOAT_EQ(wps[0].lon, 7.25f);
  EXPECT_EQ(wps[1].name, "Huge");
  EXPECT_EQ(wps[2].name, "After");
  // Long lines are not a fault: nothing may be reported.
  EXPECT_EQ(sink.diags, "");
}

// Waypoints as GPX writers lay them out, each read whole.
TEST(Places, EveryLayoutGivesTheSameWaypoints) {
  // One layout per row: a label for failure output, the input text, and the names expected in
  // order. A row with no names expects no waypoints.
  struct Row {
    const char* what;
    std::string text;
    std::vector<std::string> names;
  } rows[] = {
      {"single quotes", "<wpt lat='1' lon='2'><name>A</name></wpt>", {"A"}},
      {"blanks around '='", "<wpt lat = \"1\"\n lon =\t'2'>\n<name>A</name></wpt>", {"A"}},
      {"several on one line",
       "<gpx><wpt lat=\"1\" lon=\"2\"><name>A</name></wpt><wpt lat=\"3\" lon=\"4\"><name>B</name></wpt>"
       "<wpt lon=\"6\" lat=\"5\"><name>C</name></wpt></gpx>",
       {"A", "B", "C"}},
      {"a hundred on one line", "", {}},  // filled below
      {"end tag missing before the next", "<wpt lat=\"1\" lon=\"2\"><name>A</name>\n<wpt lat=\"3\" lon=\"4\"><name>B</name></wpt>", {"A", "B"}},
      {"empty element", "<wpt lat=\"1\" lon=\"2\"/><wpt lat=\"3\" lon=\"4\"><name>B</name></wpt>", {"", "B"}},
      {"entities in the name", "<wpt lat=\"1\" lon=\"2\"><name>A &amp; B &lt;x&gt; &#233;&#xE9; &quot;q&apos;</name></wpt>",
       {"A & B <x> \xC3\xA9\xC3\xA9 \"q'"}},
      {"CDATA name", "<wpt lat=\"1\" lon=\"2\"><name><![CDATA[A & B]]></name></wpt>", {"A & B"}},
      {"name with attributes", "<wpt lat=\"1\" lon=\"2\"><name lang=\"en\">A</name></wpt>", {"A"}},
      {"similar tags are not waypoints", "<wpts lat=\"1\" lon=\"2\"><name>X</name></wpts>"
                                         "<wpt lat=\"1\" lon=\"2\"><names>no</names><name>A</name></wpt>", {"A"}},
      {"xlat is not lat", "<wpt xlat=\"9\" lat=\"1\" lon=\"2\"><name>A</name></wpt>", {"A"}},
  };
  // A hundred waypoints with no line break between them; lat is i % 90 so every one stays inside
  // -90..90, e.g. i = 95 gives lat 5 and is still listed.
  std::string hundred;
  std::vector<std::string> hundred_names;
  for (int i = 0; i < 100; ++i) {
    hundred += "<wpt lat=\"" + std::to_string(i % 90) + "\" lon=\"" + std::to_string(i) + "\"><name>P" +
               std::to_string(i) + "</name></wpt>";
    hundred_names.push_back("P" + std::to_string(i));
  }
  // Index 3 must stay the position of the "a hundred on one line" row in the table above.
  rows[3].text = hundred;
  rows[3].names = hundred_names;
  for (const Row& r : rows) {
    RecordingSink sink;
    std::vector<std::string> names;
    // read_places_text parses the string directly; no file or size check is involved.
    for (const Waypoint& w : read_places_text(r.text, sink)) names.push_back(w.name);
    EXPECT_EQ(names, r.names) << r.what;
    EXPECT_EQ(sink.diags, "") << r.what;
  }
  RecordingSink sink;
  // Attributes in either order, with blanks inside the quotes: " 51.25 " must read as 51.25.
  const auto wps = read_places_text("<wpt lon='-2.5' lat=\" 51.25 \"><name>A</name></wpt>", sink);
  ASSERT_EQ(wps.size(), 1u);
  EXPECT_FLOAT_EQ(wps[0].lat, 51.25f);
  EXPECT_FLOAT_EQ(wps[0].lon, -2.5f);
}

// Coordinates the observer position cannot take, and names the toolkit cannot show:
// the waypoint is skipped with its own name, or its name is made safe.
TEST(Places, BadCoordinatesSkipTheirWaypointByNameAndNamesAreMadeSafe) {
  // One bad waypoint per row; message is the text expected in the sink.
  struct Row {
    const char* what;
    std::string wpt;
    std::string message;  // "" the waypoint is listed
  } rows[] = {
      {"lat not finite", "<wpt lat=\"1e308\" lon=\"2\"><name>Far</name></wpt>", "waypoint 'Far' skipped: lat 1e308 is out of range (-90..90) (line 2)"},
      {"lat 200", "<wpt lat=\"200\" lon=\"2\"><name>Up</name></wpt>", "waypoint 'Up' skipped: lat 200 is out of range (-90..90) (line 2)"},
      {"lon -999", "<wpt lat=\"1\" lon=\"-999\"><name>West</name></wpt>", "waypoint 'West' skipped: lon -999 is out of range (-180..180) (line 2)"},
      {"lat inf", "<wpt lat=\"inf\" lon=\"2\"><name>Inf</name></wpt>", "waypoint 'Inf' skipped: lat \"inf\" is not a number (line 2)"},
      {"lon words", "<wpt lat=\"1\" lon=\"east\"></wpt>", "waypoint number 2 skipped: lon \"east\" is not a number (line 2)"},
      {"lat with a tail", "<wpt lat=\"1x\" lon=\"2\"><name>T</name></wpt>", "waypoint 'T' skipped: lat \"1x\" is not a number (line 2)"},
      {"bounds are in range", "<wpt lat=\"-90\" lon=\"180\"><name>Pole</name></wpt>", ""},
  };
  for (const Row& r : rows) {
    RecordingSink sink;
    const auto wps = read_places_text("<wpt lat=\"1\" lon=\"2\"><name>Before</name></wpt>\n" + r.wpt +
                                          "\n<wpt lat=\"3\" lon=\"4\"><name>After</name></wpt>\n",
                                      sink);
    std::vector<std::string> names;
    for (const Waypoint& w : wps) names.push_back(w.name);
    // The bounds are inclusive: lat -90 and lon 180 are listed, so all three waypoints are listed
    // and nothing is reported.
    if (r.message.empty()) {
      EXPECT_EQ(names.size(), 3u) << r.what;
      EXPECT_EQ(sink.diags, "") << r.what;
      continue;
    }
    // A waypoint without a name, such as "lon words", is named in the message by its position in
    // the file, "waypoint number 2".
    EXPECT_EQ(names, (std::vector<std::string>{"Before", "After"})) << r.what;
    EXPECT_NE(sink.diags.find(r.message), std::string::npos) << r.what << ": " << sink.diags;
  }

  // Names the reader must change before storing them: in is the raw name text, want the stored
  // name.
  struct Name {
    const char* what;
    std::string in, want;
  } names[] = {
      {"Latin-1 file", "Z\xFCrich", "Z\xEF\xBF\xBDrich"},
      {"cut inside a character", std::string(48, 'N') + "\xC3\xBC", std::string(48, 'N')},
      {"control characters", "A&#10;B\tC\x1b", "A?B?C?"},
      {"a line break written as is", "A\nB", "A?B"},
  };
  // With kPlaceNameMax at 49, the 48 N's plus a two-byte character make 50 bytes. A cut at 49
  // would split that character, so the whole character goes and 48 bytes remain. Control
  // characters, whether written raw or as an entity, each become '?'.
  for (const Name& n : names) {
    RecordingSink sink;
    const auto wps = read_places_text("<wpt lat=\"1\" lon=\"2\"><name>" + n.in + "</name></wpt>", sink);
    ASSERT_EQ(wps.size(), 1u) << n.what;
    EXPECT_EQ(wps[0].name, n.want) << n.what;
  }
}

// Only a regular file is read: a FIFO would hold the window, /dev/zero feed it forever.
TEST(Places, SpecialFilesAreNotRead) {
  // mkfifo makes a named pipe in the sandbox; opening it for reading would wait for a writer.
  Sandbox box;
  const std::string fifo = box.path("fifo.gpx");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // A named pipe, a character device and a directory: each is refused with no value and a message
  // saying it is not a regular file.
  for (const std::string& path : {fifo, std::string("/dev/zero"), box.dir()}) {
    RecordingSink sink;
    EXPECT_FALSE(read_places_file(path, sink).has_value()) << path;
    EXPECT_NE(sink.diags.find("is not a regular file"), std::string::npos) << path << ": " << sink.diags;
  }
  RecordingSink sink;
  // A missing file also gives no value but is silent, unlike the special files above.
  EXPECT_FALSE(read_places_file(box.path("missing.gpx"), sink).has_value());
  EXPECT_EQ(sink.diags, "");
}

// A file beyond the bound is read up to it, with a message.
TEST(Places, ReadUpToTheBound) {
  const std::string wpt = "<wpt lat=\"1\" lon=\"2\"><name>A</name></wpt>\n";
  std::string text;
  while (text.size() < kPlacesFileMax + 10 * wpt.size()) text += wpt;
  Sandbox box;
  RecordingSink sink;
  const auto wps = read_places_file(box.write("big.gpx", text), sink);
  ASSERT_TRUE(wps.has_value());
  // Only waypoints wholly inside the first kPlacesFileMax bytes count. Each one here is 42 bytes,
  // so the result is kPlacesFileMax / 42 by integer division, and a waypoint cut by the bound is
  // not listed.
  EXPECT_EQ(wps->size(), kPlacesFileMax / wpt.size());
  EXPECT_NE(sink.diags.find("longer than"), std::string::npos);
}

// "nan" parses as a float but is no number, so its waypoint is skipped while the next one is still
// read.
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
