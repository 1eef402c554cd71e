/*
 * Tests the GUI state file round trip. Records built with Create_Guistate are written under a
 * fixed comment header as one quoted triple per line, then read back with read_guistate, merged
 * with add_guistate and dropped with the Remove_Guistate calls. Sandbox gives each test its own
 * temporary directory. slurp and spit read and write whole files, and triples turns a list into
 * comparable string triples. Byte-exact expectations pin the escape scheme, the reader's skipping
 * rules and the bounds on records and text length.
 */
#include "raster/guistate_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace tarvex {
namespace {

namespace fs = std::filesystem;

// A temporary directory, removed with everything in it.
struct Sandbox {
  fs::path dir;
  Sandbox() {
    // mkdtemp rewrites the trailing XXXXXX in place, so the template lives in a mutable string and
    // its data() is passed.
    std::string templ = (fs::temp_directory_path() / "guistate_XXXXXX").string();
    dir = mkdtemp(templ.data());
  }
  // Removes the directory with everything the test wrote into it.
  ~Sandbox() { fs::remove_all(dir); }
  std::string path(const char* name) const { return (dir / name).string(); }
};

std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

void spit(const std::string& path, const std::string& text) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << text;
}

using Triple = std::vector<std::string>;
std::vector<Triple> triples(const GuistateList& l) {
  std::vector<Triple> out;
  for (const GUISTATE& g : l) out.push_back({g.window.value_or("<none>"), g.button.value_or("<none>"), g.state.value_or("<none>")});
  return out;
}

const char* const kHeader =
    "###########################################################\n"
    "# rastoval gui settings\n"
    "# Format:\n"
    "# \"<name_of_window>\" \"<name_of_button>\" \"<state>\"\n"
    "# Everything after a '#' is ignored.\n"
    "###########################################################\n";

TEST(GuistateFile, WritesHeaderAndQuotedRecordsByteForByte) {
  Sandbox sb;
  GuistateList l;
  Create_Guistate(l, "T", "X", "%d", 1);
  Create_Guistate(l, "T", "Y", "%s", "abc");
  Create_Guistate(l, "T", "Z", "%f", 2.5);
  // Backslashes are written unchanged, with no escaping.
  Create_Guistate(l, "", "C:\\dir\\x", "%s", "back\\slash stays");
  ASSERT_EQ(write_guistate_file(l, sb.path("gui.txt"), false), 1);
  EXPECT_EQ(slurp(sb.path("gui.txt")), std::string(kHeader) +
                                           "\"T\" \"X\" \"1\"\n"
                                           "\"T\" \"Y\" \"abc\"\n"
                                           "\"T\" \"Z\" \"2.500000\"\n"
                                           "\"\" \"C:\\dir\\x\" \"back\\slash stays\"\n");
  // A successful write leaves no .tmp file beside the target.
  EXPECT_FALSE(fs::exists(sb.path("gui.txt.tmp")));
  EXPECT_EQ(triples(read_guistate(sb.path("gui.txt"))), triples(l));

  // Appending adds records without a second header.
  GuistateList more;
  Create_Guistate(more, "U", "W", "%d", 0);
  ASSERT_EQ(write_guistate_file(more, sb.path("gui.txt"), true), 1);
  EXPECT_EQ(read_guistate(sb.path("gui.txt")).size(), 5u);
  // Searching from position 1 skips the header at offset 0, so npos proves append mode wrote no
  // second header.
  EXPECT_EQ(slurp(sb.path("gui.txt")).find(kHeader, 1), std::string::npos);
}

TEST(GuistateFile, QuotesHashesAndLineBreaksSurviveTheRoundTrip) {
  Sandbox sb;
  GuistateList l;
  Create_Guistate(l, "Sat \"AO-7\" #1", "id\nwith break", "%s", "a#b\"c\"#");
  Create_Guistate(l, "multi\nline", "#q literal", "%s", "state\nbreak #n");
  Create_Guistate(l, "\"", "\"", "%s", "");
  ASSERT_EQ(write_guistate_file(l, sb.path("g"), false), 1);
  const std::string text = slurp(sb.path("g")).substr(std::string(kHeader).size());
  // Quotes are written as #q and hashes as #h, and a line break in a window or state becomes #n.
  // The round trip below must return the original triples.
  EXPECT_EQ(text,
            "\"Sat #qAO-7#q #h1\" \"id\\nwith break\" \"a#hb#qc#q#h\"\n"
            "\"multi#nline\" \"#hq literal\" \"state#nbreak #hn\"\n"
            "\"#q\" \"#q\" \"\"\n");
  EXPECT_EQ(triples(read_guistate(sb.path("g"))), triples(l));
}

TEST(GuistateFile, ReadingSkipsCommentsAndBrokenLines) {
  Sandbox sb;
  spit(sb.path("g"),
       "# \"W\" \"commented\" \"1\"\n"
       "\"W\" \"A\" \"1\"   # the rest is ignored \"W\" \"B\" \"2\"\n"
       "\"W\" \"only two\"\n"
       "  \"W\"\t\"C\"  \"x y\"\n"
       "\"\" \"no window\" \"3\"\n"
       "\"W\" \"D\" \"cut# here\"\n"
       "\"W\" \"E#\" \"broken\"\n"
       "\"W\" \"F\" \"unterminated\n"
       "\"W\" \"" + std::string(kGuistateLineMax, 'x') + "\" \"long\"\n"
       "garbage without quotes\n"
       "\"W\" \"G\" \"last line without newline\"");
  // The line after a closing field is ignored, and spaces or tabs may separate fields. An empty
  // window is kept. A '#' inside a state cuts it, while one inside a button drops the line. An
  // unterminated state runs to the end of the line. Overlong, two-field and unquoted lines are
  // skipped, and a final line without a newline still counts.
  EXPECT_EQ(triples(read_guistate(sb.path("g"))), (std::vector<Triple>{
                                                      {"W", "A", "1"},
                                                      {"W", "C", "x y"},
                                                      {"", "no window", "3"},
                                                      {"W", "D", "cut"},
                                                      {"W", "F", "unterminated"},
                                                      {"W", "G", "last line without newline"},
                                                  }));
  // A missing file reads as an empty list, not an error.
  EXPECT_TRUE(read_guistate(sb.path("missing")).empty());
}

TEST(GuistateFile, RecordCountIsBounded) {
  Sandbox sb;
  std::string big;
  // Ten identical records more than the limit: the reader stops at kGuistateRecordMax and does not
  // merge duplicates.
  for (std::size_t i = 0; i < kGuistateRecordMax + 10; ++i) big += "\"W\" \"B\" \"1\"\n";
  spit(sb.path("g"), big);
  EXPECT_EQ(read_guistate(sb.path("g")).size(), kGuistateRecordMax);
}

TEST(GuistateFile, AddAppendsOnlyWindowsTheFileLacks) {
  Sandbox sb;
  GuistateList file;
  Create_Guistate(file, "A", "x", "%d", 1);
  ASSERT_EQ(write_guistate_file(file, sb.path("g"), false), 1);
  GuistateList add;
  Create_Guistate(add, "A", "x", "%d", 0);
  Create_Guistate(add, "B", "y", "%d", 1);
  Create_Guistate(add, "B", "z", "%s", "t");
  Create_Guistate(add, nullptr, "w", "%d", 1);  // no window name: never added
  // Window A already exists in the file, so its record is not added even with a different state;
  // both B records are appended.
  add_guistate(add, sb.path("g"));
  EXPECT_EQ(triples(read_guistate(sb.path("g"))),
            (std::vector<Triple>{{"A", "x", "1"}, {"B", "y", "1"}, {"B", "z", "t"}}));
  // B is now in the file, so nothing is appended.
  add_guistate(add, sb.path("g"));  // nothing new the second time
  EXPECT_EQ(read_guistate(sb.path("g")).size(), 3u);
}

TEST(GuistateFile, UnwritablePlacesGiveZero) {
  GuistateList l;
  Create_Guistate(l, "A", "x", "%d", 1);
  // A missing directory makes both truncating and appending writes return 0.
  EXPECT_EQ(write_guistate_file(l, "/nonexistent-dir/g", false), 0);
  EXPECT_EQ(write_guistate_file(l, "/nonexistent-dir/g", true), 0);
}

TEST(GuistateList, CreateAndRemove) {
  GuistateList l;
  const std::string long_text(1500, 'a');
  GUISTATE& g = Create_Guistate(l, nullptr, "b", "%s", long_text.c_str());
  EXPECT_FALSE(g.window);
  // The 1500-character state is cut to kGuistateTextMax.
  EXPECT_EQ(g.state->size(), kGuistateTextMax);
  // A null format leaves the record without a state.
  EXPECT_FALSE(Create_Guistate(l, "w", "c", nullptr).state);
  Create_Guistate(l, "w", "d", "%d", 4);
  Create_Guistate(l, "w", "e", "%d", 5);
  // Removing a record with a predecessor gives the list's last record.
  auto it = Remove_Guistate1(l, std::next(l.begin()));
  EXPECT_EQ(*it->button, "e");
  // Removing the first gives its successor.
  it = Remove_Guistate1(l, l.begin());
  EXPECT_EQ(*it->button, "d");
  // Removes the remaining record, leaving the list empty.
  Remove_Guistate(l, it);
  EXPECT_TRUE(l.empty());
  Create_Guistate(l, "w", "f", "%d", 1);
  // Removing the only record returns end().
  EXPECT_EQ(Remove_Guistate1(l, l.begin()), l.end());
}

}  // namespace
}  // namespace tarvex
