/*
 * Tests the OMM reader, which reads element sets from XML in three stages: xml_parse turns a FILE*
 * into a flat XmlTree, omm_first puts a cursor on that tree, and each call to omm_next gives back
 * one name and KeplerSet until it returns 0. The sink passed to xml_parse gets parse errors, such
 * as a mismatched closing tag. The cursor's messages sink gets the sets that are left out. The
 * tests check the reader against 979 reference sets, the epoch arithmetic, the tree search, name
 * cleaning, and limits on nesting, length and element count in hostile input.
 */
#include "elements/omm_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "elements/element_reference.h"
#include "elements/mem_file.h"
#include "support/recording_sink.h"

namespace tarvex {
namespace {

using testing::mem_file;

struct Read {
  std::string name;
  KeplerSet set;
};

// Hands `messages` to both stages so a test sees parse errors in console_text and left-out sets in
// diags. One Read is reused, and each push_back stores a copy of its current contents.
std::vector<Read> read_all(const std::string& xml, UiSink* messages = nullptr) {
  auto f = mem_file(xml);
  OmmCursor c = omm_first(xml_parse(f.get(), messages));
  // Set after omm_first because omm_next reports the sets it leaves out through the cursor's own
  // messages field.
  c.messages = messages;
  std::vector<Read> out;
  Read r;
  while (omm_next(c, r.name, r.set)) out.push_back(r);
  return out;
}

std::vector<std::string> names_of(const std::vector<Read>& sets) {
  std::vector<std::string> out;
  for (const auto& s : sets) out.push_back(s.name);
  return out;
}

// One "omm" element in the service's layout; `tle_params` false leaves that block out.
std::string omm(const std::string& name, const std::string& epoch = "2024-01-01T12:00:00.000000",
                bool tle_params = true, const std::string& attrs = " id=\"CCSDS_OMM_VERS\" version=\"2.0\"") {
  // `attrs` starts with a blank, so it can be added straight after "<omm"; passing an empty string
  // gives a bare "<omm>".
  std::string s = "<omm" + attrs + ">\n <header><CREATION_DATE/></header>\n <body>\n  <segment>\n";
  s += "   <metadata><OBJECT_NAME>" + name + "</OBJECT_NAME><OBJECT_ID>1998-067A</OBJECT_ID></metadata>\n";
  s += "   <data>\n    <meanElements>\n     <EPOCH>" + epoch + "</EPOCH>\n";
  s += "     <MEAN_MOTION>15.5</MEAN_MOTION><ECCENTRICITY>.0004</ECCENTRICITY>\n";
  s += "     <INCLINATION>51.64</INCLINATION><RA_OF_ASC_NODE>200.1</RA_OF_ASC_NODE>\n";
  s += "     <ARG_OF_PERICENTER>90.5</ARG_OF_PERICENTER><MEAN_ANOMALY>269.6</MEAN_ANOMALY>\n    </meanElements>\n";
  // Without this block the reader leaves the set out and says "no tleParameters".
  if (tle_params)
    s += "    <tleParameters><BSTAR>.00012</BSTAR><MEAN_MOTION_DOT>1.2e-05</MEAN_MOTION_DOT>"
         "<MEAN_MOTION_DDOT>0</MEAN_MOTION_DDOT></tleParameters>\n";
  s += "   </data>\n  </segment>\n </body>\n</omm>\n";
  return s;
}

const char kDecl[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";


// The XML file holds the same 979 sets in the same order as the reference list, so index i pairs
// them up. Names are compared to the first 19 characters, since the reader cuts names to 19.
TEST(OmmReader, AllReferenceSetsMatchPythonSgp4) {
  const auto ref = testing::load_reference();
  ASSERT_EQ(ref.size(), 979u);
  std::unique_ptr<std::FILE, FileCloser> f(std::fopen(TARVEX_TEST_DATA "/satellites_979.xml", "r"));
  ASSERT_TRUE(f);
  OmmCursor c = omm_first(xml_parse(f.get()));
  // No closing tag in the reference file fails to match the tag it closes.
  EXPECT_EQ(c.tree.mismatches, 0);
  std::string name;
  KeplerSet k;
  for (std::size_t i = 0; i < ref.size(); ++i) {
    ASSERT_EQ(omm_next(c, name, k), 1) << "set " << i;
    EXPECT_EQ(name, ref[i].name.substr(0, 19));  // entities decoded ("&amp;" is '&')
    // The EPOCH text is rounded to microseconds.
    testing::expect_matches(k, ref[i], 1e-10, "set " + std::to_string(i) + " " + ref[i].name);
  }
  // Past the last set the cursor returns 0, and the test expects its tree to be empty.
  EXPECT_EQ(omm_next(c, name, k), 0);
  EXPECT_TRUE(c.tree.empty());
}

// Years count from 1900 and days from 1.0 at the start of January 1. So 2023-03-01 gives 31 + 28 +
// 1 = 60.0, and 2024-01-01T12:00 gives 1.5.
TEST(OmmReader, Epochs) {
  struct Row {
    const char* text;
    bool valid;
    int year;
    double day;
  } rows[] = {
      {"2024-01-01T12:00:00.000000", true, 124, 1.5},
      {"2024-03-01T00:00:00", true, 124, 61.0},          // leap year: 31 + 29 + 1
      {"2023-03-01T00:00:00", true, 123, 60.0},
      {"2024-12-31T23:59:59.5", true, 124, 366 + (86399.5 / 86400)},
      {"2018-01-20T22:08:35.423808", true, 118, 20 + (22 * 3600 + 8 * 60 + 35.423808) / 86400},
      {" 2024-01-02T06:00:00Z", true, 124, 2.25},         // blanks before a number are allowed
      {"2024-01-02 06:00:00", true, 124, 2.25},           // a blank for the 'T'
      // No whole date and time: not a usable epoch.
      {"2024-01-02", false, 124, 2.0},
      {"2024-13-01T00:00:00", false, 124, 0.0},
      {"yesterday", false, 0, 0.0},
      {"", false, 0, 0.0},
  };
  for (const Row& r : rows) {
    const OmmEpoch e = parse_omm_epoch(r.text);
    EXPECT_EQ(e.valid, r.valid) << r.text;
    // For rows that are not valid, year and day are not compared, so their values do not matter.
    if (!r.valid) continue;
    EXPECT_EQ(e.year, r.year) << r.text;
    EXPECT_NEAR(e.day, r.day, 1e-11) << r.text;
  }
}

// A set that cannot be used is left out, and said by name with the element at fault;
// the sets around it are read.
TEST(OmmReader, SetsLeftOutAreNamedWithTheReason) {
  // Removes the element by overwriting its exact text, whose length is that of the literal, with
  // nothing.
  std::string no_anomaly = omm("NO ANOMALY");
  no_anomaly.replace(no_anomaly.find("<MEAN_ANOMALY>"), std::string("<MEAN_ANOMALY>269.6</MEAN_ANOMALY>").size(), "");
  std::string no_name = omm("X");
  no_name.replace(no_name.find("<OBJECT_NAME>"), std::string("<OBJECT_NAME>X</OBJECT_NAME>").size(), "");
  struct Row {
    const char* what;
    std::string xml;
    std::string said;
  } rows[] = {
      {"EPOCH not a date", omm("WORDS", "yesterday"),
       "element set WORDS left out: EPOCH 'yesterday' is not a date and time (YYYY-MM-DDTHH:MM:SS)\n"},
      {"EPOCH empty", omm("EMPTY", ""),
       "element set EMPTY left out: EPOCH '' is not a date and time (YYYY-MM-DDTHH:MM:SS)\n"},
      {"no MEAN_ANOMALY", no_anomaly, "element set NO ANOMALY left out: no MEAN_ANOMALY\n"},
      {"no tleParameters", omm("NO TLE", "2024-01-01T00:00:00", false),
       "element set NO TLE left out: no tleParameters\n"},
      {"no OBJECT_NAME", no_name, "element set number 2 of the file left out: no OBJECT_NAME\n"},
  };
  for (const Row& r : rows) {
    test::RecordingSink msg;
    // The set under test sits between A and C, so each row also shows that the sets before and
    // after it are still read.
    const auto sets = read_all(omm("A") + r.xml + omm("C"), &msg);
    EXPECT_EQ(names_of(sets), (std::vector<std::string>{"A", "C"})) << r.what;
    EXPECT_EQ(msg.diags, r.said) << r.what;
  }
}

// Decimal references and hex references with 'x' or 'X' are written out as UTF-8. Zero, a
// surrogate, a value past 0x10FFFF, a missing ';', no digits, or digits too large all leave the
// text as it was.
TEST(OmmReader, CharacterReferencesAreDecoded) {
  const XmlTree t = xml_parse_text(
      "<a>&#65;&#x42;&#X43;&#233;&#x20AC;&#x1F600;</a><b>&#0;&#xD800;&#x110000;&#65&#;&#x;&#123456789;</b>", nullptr);
  ASSERT_EQ(t.nodes.size(), 2u);
  EXPECT_EQ(t.value(t.nodes[0]), "ABC\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
  // No character: kept as written.
  EXPECT_EQ(t.value(t.nodes[1]), "&#0;&#xD800;&#x110000;&#65&#;&#x;&#123456789;");
  // References are decoded inside OBJECT_NAME as well: &#32; becomes a blank.
  EXPECT_EQ(names_of(read_all(omm("NOAA&#32;19"))), std::vector<std::string>{"NOAA 19"});
}

// Character references decode to any character, a line break too; a name keeps none,
// since it ends up in the preference file, the logs and commands line by line.
TEST(OmmReader, NamesHoldNoControlCharacters) {
  // LF, CR, tab, DEL and U+0085 each become '?'. A byte that is not UTF-8, such as 0xFF, becomes
  // U+FFFD. In the last row, 18 letters plus the two-byte ü make 20 bytes; a 19-byte cut would
  // split the ü, so the ü is dropped.
  struct Row {
    std::string object_name, want;
  } rows[] = {
      {"x&#10;Ext_progs y #", "x?Ext_progs y #"},
      {"x&#10;Output_pos y #", "x?Output_pos y #"},
      {"x&#10;Prog_track id&gt;P #", "x?Prog_track id>P #"},  // all 19 characters kept
      {"a&#13;&#x9;b&#127;&#x85;c", "a??b??c"},
      {"\xC3\xBC&#xFC;", "\xC3\xBC\xC3\xBC"},
      {"NOAA\xFF", "NOAA\xEF\xBF\xBD"},
      {"ABCDEFGHIJKLMNOPQR&#xFC;", "ABCDEFGHIJKLMNOPQR"},  // 19 bytes would split the last
  };
  for (const Row& r : rows) {
    const auto sets = read_all("<ndm>" + omm(r.object_name) + "</ndm>");
    ASSERT_EQ(sets.size(), 1u) << r.object_name;
    EXPECT_EQ(sets[0].name, r.want) << r.object_name;
  }
}

// Only "omm" elements count. Text inside comments and processing instructions is not read as tags,
// and input that stops early still gives the sets that were complete before it.
TEST(OmmReader, DocumentShapes) {
  struct Row {
    const char* what;
    std::string xml;
    std::vector<std::string> names;
  } rows[] = {
      {"declaration and outer element", kDecl + std::string("<ndm xmlns:xsi=\"x\">\n") + omm("A") + omm("B") + "</ndm>\n",
       {"A", "B"}},
      {"bare omm elements", omm("A") + omm("B"), {"A", "B"}},
      {"attributes on omm", omm("A", "2024-01-01T00:00:00", true, " id=\"x\" version=\"3.0\"") + omm("B"),
       {"A", "B"}},
      {"omm without tleParameters skipped", omm("A") + omm("B", "2024-01-01T00:00:00", false) + omm("C"),
       {"A", "C"}},
      {"name cut to 19 characters", omm("ABCDEFGHIJKLMNOPQRSTUVWXY"), {"ABCDEFGHIJKLMNOPQRS"}},
      {"comments and processing instructions", "<!-- <omm> -->" + omm("A") + "<?pi <omm> ?>" + omm("B"),
       {"A", "B"}},
      {"empty file", "", {}},
      {"no omm", "<html><body>404 Not Found</body></html>", {}},
      {"stray '<' at the end", omm("A") + "<", {"A"}},
      {"truncated in the second set", omm("A") + omm("B").substr(0, 200), {"A"}},
      {"truncated inside a tag", omm("A") + "<omm id=\"", {"A"}},
  };
  for (const Row& r : rows) EXPECT_EQ(names_of(read_all(r.xml)), r.names) << r.what;

  // With EPOCH 2024-01-01T12:00:00 the set has year 124 and day 1.5. The helper writes no
  // revolution number or ephemeris type, so both stay 0.
  const auto sets = read_all(kDecl + omm("ISS (ZARYA)"));
  ASSERT_EQ(sets.size(), 1u);
  const KeplerSet& k = sets[0].set;
  EXPECT_EQ(k.epoch_year, 124);
  EXPECT_FLOAT_EQ(k.epoch_day, 1.5f);
  EXPECT_FLOAT_EQ(k.mean_motion, 15.5f);
  EXPECT_FLOAT_EQ(k.ecc, 0.0004f);
  EXPECT_FLOAT_EQ(k.incl_deg, 51.64f);
  EXPECT_FLOAT_EQ(k.raan_deg, 200.1f);
  EXPECT_FLOAT_EQ(k.argp_deg, 90.5f);
  EXPECT_FLOAT_EQ(k.mean_anom_deg, 269.6f);
  EXPECT_FLOAT_EQ(k.bstar, 0.00012f);
  EXPECT_FLOAT_EQ(k.ndot2, 1.2e-5f);
  EXPECT_EQ(k.rev_number, 0);
  EXPECT_EQ(k.ephem_type, 0);
}

TEST(OmmReader, MismatchedClosingTagIsReportedOnceAndReadingGoesOn) {
  std::string bad = omm("B");
  // 12 is the length of "</OBJECT_ID>". The wrong closing tag replaces it in set B only.
  bad.replace(bad.find("</OBJECT_ID>"), 12, "</OBJECT_IX>");
  test::RecordingSink msg;
  const auto sets = read_all(kDecl + std::string("<ndm>") + omm("A") + bad + omm("C") + "</ndm>", &msg);
  // The mismatch gives one console line, and B is still read along with A and C.
  EXPECT_EQ(names_of(sets), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(msg.console_text, "XML PARSE ERROR: OBJECT_IX, expected OBJECT_ID\n");
}

// The seven nodes are a, b, c, b, d, e and f. Of the entities, the five XML ones are decoded and
// &nbsp; is kept as written.
TEST(OmmReader, TreeShapeAndSearch) {
  const XmlTree t = xml_parse_text(
      "<a x='1'><b>one</b><c><b>two</b><d/></c><e>&lt;&amp;&gt;&quot;&apos;&nbsp;</e></a><f>three</f>", nullptr);
  ASSERT_EQ(t.nodes.size(), 7u);
  const XmlNode* a = t.first();
  EXPECT_EQ(t.name(*a), "a");
  EXPECT_EQ(t.value(*a), "");
  EXPECT_EQ(t.value(*xml_child(t, a, "b")), "one");
  EXPECT_EQ(xml_child(t, a, "d"), nullptr);  // a grandchild, not a child
  const XmlNode* c = xml_child(t, a, "c");
  EXPECT_EQ(t.value(*xml_find(t, c, "b")), "two");
  EXPECT_EQ(t.name(*xml_find(t, c, "d")), "d");
  // From c the search does not reach f, which comes after the end of c's parent a. From a it does
  // reach f, a later sibling of a.
  EXPECT_EQ(xml_find(t, c, "f"), nullptr);  // beyond the siblings of c
  EXPECT_EQ(t.value(*xml_find(t, a, "f")), "three");
  EXPECT_EQ(t.value(*xml_child(t, a, "e")), "<&>\"'&nbsp;");
}

TEST(OmmReader, HostileDocumentsStayBounded) {
  // Nesting far deeper than any stack would survive through recursion.
  std::string deep;
  // 200000 unclosed "omm" tags make 200000 nodes and no set, so the test passes only if the parser
  // keeps no per-level stack frame.
  for (int i = 0; i < 200000; ++i) deep += "<omm>";
  XmlTree t = xml_parse_text(deep, nullptr);
  EXPECT_EQ(t.nodes.size(), 200000u);
  EXPECT_EQ(names_of(read_all(deep)), std::vector<std::string>{});

  // Many "omm" elements that all lead to one segment far away, and one with very many
  // children: each search and each mapping is done once, not once per "omm".
  std::string many;
  for (int i = 0; i < 50000; ++i) many += "<omm/>";
  std::string seg = omm("FAR");
  seg = seg.substr(seg.find("<segment>"));
  seg = seg.substr(0, seg.find("</segment>"));
  for (int i = 0; i < 50000; ++i) seg += "<x/>";
  // Each of the 50000 empty "omm" elements finds the one distant segment that follows them, so one
  // set comes out per "omm".
  EXPECT_EQ(read_all(many + seg + "</segment>").size(), 50000u);
  std::string bare = many;
  for (int i = 0; i < 50000; ++i) bare += "<segment/>";
  // Segments with no metadata or data give no set, however many there are.
  EXPECT_TRUE(read_all(bare).empty());

  // Values and names are cut at 5000 characters.
  const std::string longname(6000, 'n'), longvalue(7000, 'v');
  // Both names are cut to kXmlTextMax (5000 characters). The opening and closing names are cut
  // alike, so they still match and mismatches stays 0.
  t = xml_parse_text("<" + longname + ">" + longvalue + "</" + longname + ">", nullptr);
  ASSERT_EQ(t.nodes.size(), 1u);
  EXPECT_EQ(t.name(t.nodes[0]).size(), kXmlTextMax);
  EXPECT_EQ(t.value(t.nodes[0]).size(), kXmlTextMax);
  EXPECT_EQ(t.mismatches, 0);

  // Unclosed comments and declarations swallow the rest; closing tags with nothing open
  // are passed over.
  EXPECT_TRUE(xml_parse_text("<!-- <a>x</a>", nullptr).empty());
  EXPECT_TRUE(xml_parse_text("<? <a>x</a>", nullptr).empty());
  t = xml_parse_text("</x></y><a>v</a>", nullptr);
  EXPECT_EQ(t.value(t.nodes.at(0)), "v");
  // The length 10 keeps the NUL bytes in the input, and the value keeps them too.
  t = xml_parse_text(std::string("<a>\0b\0</a>", 10), nullptr);
  EXPECT_EQ(t.value(t.nodes.at(0)), std::string("\0b\0", 3));
}

}  // namespace
}  // namespace tarvex
