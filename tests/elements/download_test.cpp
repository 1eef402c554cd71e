// Element download: the request a file name makes, the check of a reply, and real curl
// and wget against a loopback stand-in for the element service that misbehaves on
// request. Whatever goes wrong, the old element file stays as it was.
#include "elements/download.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "elements/keplerfile.h"
#include "prefs/pref_load.h"
#include "support/element_server.h"
#include "support/recording_sink.h"
#include "support/sandbox.h"

namespace tarvex {
namespace {

using test::RecordingSink;
using test::Sandbox;
using Clock = std::chrono::steady_clock;

// Handed to read_selected_files as the current time; it is the same moment as the epoch field
// 24001.50000000 that every set from tle() carries.
constexpr std::int64_t kNow = 1704110400;  // 2024-01-01 12:00 UTC

// A two-line set with columns as the service writes them.
std::string tle(const std::string& name) {
  // Every line, the name line included, ends in CR LF, so the checks see line ends as the service
  // sends them; each call gives the same satellite number 33591, so sets differ only in their name
  // line. Offsets below count these two bytes: two.size() - 2 drops only the last CR LF.
  return name + "\r\n1 33591U 09005A   24001.50000000  .00000100  00000-0  80000-4 0  9990\r\n"
                "2 33591  99.1000 100.0000 0014000 100.0000 260.0000 14.12500000 10000\r\n";
}

// One <omm> element with a fixed set of mean elements and tle parameters; only OBJECT_NAME varies,
// and the name goes in as it is, with no escaping, so callers pass plain names.
std::string omm(const std::string& name) {
  return "<omm id=\"CCSDS_OMM_VERS\" version=\"2.0\"><body><segment><metadata><OBJECT_NAME>" + name +
         "</OBJECT_NAME></metadata><data><meanElements><EPOCH>2024-01-01T00:00:00</EPOCH>"
         "<MEAN_MOTION>14.5</MEAN_MOTION><ECCENTRICITY>0.001</ECCENTRICITY><INCLINATION>98</INCLINATION>"
         "<RA_OF_ASC_NODE>10</RA_OF_ASC_NODE><ARG_OF_PERICENTER>20</ARG_OF_PERICENTER>"
         "<MEAN_ANOMALY>30</MEAN_ANOMALY></meanElements><tleParameters><BSTAR>0</BSTAR>"
         "<MEAN_MOTION_DOT>0</MEAN_MOTION_DOT><MEAN_MOTION_DDOT>0</MEAN_MOTION_DDOT></tleParameters>"
         "</data></segment></body></omm>\n";
}

// Wraps the elements in an XML declaration and an ndm root, one <omm> per name, so omm_file({"A",
// "B", "C"}) holds three sets, the count FarFewerSetsKeepTheOldFile measures against.
std::string omm_file(const std::vector<std::string>& names) {
  std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ndm xmlns:xsi=\"x\">\n";
  for (const auto& n : names) s += omm(n);
  return s + "</ndm>\n";
}

// Only file names, sorted, so comparing with an expected vector does not depend on directory
// order; the tests use it to show that no temporary or set-aside file is left over.
std::vector<std::string> files_in(const std::string& dir) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// The group is the base name up to its first "."; the suffix becomes the format, with exactly
// "txt" mapped to TLE and "xml" to XML and any other suffix kept as it is. Groups are held to 20
// characters and formats to 19, as the long rows show.
TEST(ElementQuery, GroupAndFormatFromTheFileName) {
  struct Row {
    const char* name;
    const char* group;
    const char* format;
  } rows[] = {
      {"weather.txt", "weather", "TLE"},
      {"amateur.xml", "amateur", "XML"},
      {"geo", "geo", ""},
      {"noaa.TXT", "noaa", "TXT"},                  // exact comparisons only
      {"a.b.c", "a", "b.c"},                        // everything after the first "."
      {"abcdefghijklmnopqrstuvwxyz.txt", "abcdefghijklmnopqrst", "TLE"},  // 20 characters
      {"x.abcdefghijklmnopqrstuvwxyz", "x", "abcdefghijklmnopqrs"},       // 19 characters
      {"/home/sat/kep/noaa.txt", "noaa", "TLE"},    // a folder is not part of the group
      {"./weather.txt", "weather", "TLE"},
      {"../v1.2/geo.xml", "geo", "XML"},
  };
  // Each row is queried on its own; both fields are checked so a wrong split shows which half
  // moved.
  for (const Row& r : rows) {
    const ElementQuery q = element_query(r.name);
    EXPECT_EQ(q.group, r.group) << r.name;
    EXPECT_EQ(q.format, r.format) << r.name;
  }
}

// The service address and query make the URL, and the URL goes into a downloader argument vector
// as one element, never through a shell.
TEST(ElementQuery, ArgumentVectorsOfBothDownloaders) {
  const std::string base = "https://celestrak.org/NORAD/elements/gp.php?GROUP=";
  const std::string weather = element_url("https://celestrak.org", element_query("weather.txt"));
  EXPECT_EQ(weather, base + "weather&FORMAT=TLE");
  const std::vector<std::string> curl = downloader_argv(DL_CURL, "tmp_kepfile.tmp", weather);
  // The first five elements are the familiar curl call: quiet, output file, address.
  const std::vector<std::string> curl_part(curl.begin(), curl.begin() + 5);
  EXPECT_EQ(curl_part, (std::vector<std::string>{"curl", "-s", "-o", "tmp_kepfile.tmp", weather}));
  // The limits follow, so that the command text begins as the user knows it.
  const std::vector<std::string> limits(curl.begin() + 5, curl.end());
  // An error status is a failure; redirects are followed, at most five, never from
  // https to plain http.
  EXPECT_EQ(limits, (std::vector<std::string>{"--max-filesize", "52428800", "--connect-timeout", "10",
                                              "--speed-limit", "1", "--speed-time", "10", "--max-time", "600",
                                              "-f", "-L", "--max-redirs", "5", "--proto", "=http,https",
                                              "--proto-redir", "=https"}));
  // downloader_command_text joins the vector with spaces; this is the text a user sees for the
  // command.
  EXPECT_TRUE(downloader_command_text(curl).starts_with(
      "curl -s -o tmp_kepfile.tmp https://celestrak.org/NORAD/elements/gp.php?GROUP=weather&FORMAT=TLE "
      "--max-filesize 52428800 --"));
  // With a plain http service the vector ends in the --proto value: --proto-redir is left off,
  // since its last value would otherwise be "=https".
  EXPECT_EQ(downloader_argv(DL_CURL, "t", "http://127.0.0.1:8080/x").back(), "=http,https");

  // A trailing slash on the service address does not give a double slash: the URL matches base
  // exactly.
  const std::string stations = element_url("https://celestrak.org/", element_query("stations.xml"));
  // Without a log file, wget runs quiet with -q and its output file is element 5, right after -O.
  EXPECT_EQ(downloader_argv(DL_WGET, "tmp_kepfile.tmp", stations),
            (std::vector<std::string>{"wget", "-q", "--tries=3", "--timeout=10", "-O", "tmp_kepfile.tmp",
                                      base + "stations&FORMAT=XML", "--max-redirect=5"}));
  // From https, wget logs the server's headers, where a redirect to http shows.
  EXPECT_EQ(downloader_argv(DL_WGET, "tmp_kepfile.tmp", stations, "tmp.log"),
            (std::vector<std::string>{"wget", "-nv", "-S", "-o", "tmp.log", "--tries=3", "--timeout=10", "-O",
                                      "tmp_kepfile.tmp", base + "stations&FORMAT=XML", "--max-redirect=5"}));
  // For an http address the log file is ignored and wget stays quiet, since no downgrade can be
  // watched for there.
  EXPECT_EQ(downloader_argv(DL_WGET, "t", "http://127.0.0.1/x", "tmp.log")[1], "-q");
  // A file name without a suffix asks with an empty FORMAT value.
  EXPECT_EQ(element_url("https://celestrak.org", element_query("geo")), base + "geo&FORMAT=");
  // No downloader, or an unknown tool number such as 3, gives an empty vector: there is nothing to
  // run.
  EXPECT_TRUE(downloader_argv(DL_NONE, "t", weather).empty());
  EXPECT_TRUE(downloader_argv(3, "t", weather).empty());

  // Text from a file name stays data: encoded in the address, never an option.
  EXPECT_EQ(element_url("http://h", element_query("a b&FORMAT=x;$(rm)%.t&t")),
            "http://h/NORAD/elements/gp.php?GROUP=a%20b%26FORMAT%3Dx%3B%24%28rm%29%25&FORMAT=t%26t");
  // A temporary path beginning with "-" gets "./" in front so wget reads it as a file name;
  // element 5 is the value after -O.
  EXPECT_EQ(downloader_argv(DL_WGET, "-x.tmp", "http://h")[5], "./-x.tmp");
  // Sixty words of four letters joined by spaces would be 299 characters; the shown command text
  // is held to 199.
  EXPECT_EQ(downloader_command_text(std::vector<std::string>(60, "abcd")).size(), 199u);
}

// The log here is wget's -S output: each hop's status line and Location header, then the final URL
// line.
TEST(ElementQuery, WgetLogShowsARedirectToHttp) {
  const std::string hop = "  HTTP/1.1 301 Moved Permanently\n  Location: ";
  const std::string end = "\n  HTTP/1.1 200 OK\n  Content-Length: 3\n2026-01-01 00:00:00 URL:";
  // A redirect to https, or to a relative location, keeps the transfer on https.
  EXPECT_FALSE(wget_log_downgraded(hop + "https://b.example/x" + end + "https://b.example/x [3/3] -> \"t\" [1]\n"));
  EXPECT_FALSE(wget_log_downgraded(hop + "/elsewhere" + end + "https://a.example/elsewhere [3/3] -> \"t\" [1]\n"));
  // An absolute http Location in any hop counts, and the scheme is compared without regard to
  // case.
  EXPECT_TRUE(wget_log_downgraded(hop + "http://b.example/x" + end + "http://b.example/x [3/3] -> \"t\" [1]\n"));
  EXPECT_TRUE(wget_log_downgraded(hop + "HTTP://b.example/x\n"));  // a hop through http, back to https
  // An empty log shows no downgrade.
  EXPECT_FALSE(wget_log_downgraded(""));
}

// The check of a reply's content, by the slot's format.
TEST(ElementReply, WholeFilesOfTheSlotsFormatOnly) {
  // Two named sets with CR LF line ends.
  const std::string two = tle("NOAA 19") + tle("NOAA 18");
  // The same set without a name line and with bare LF ends; the rows below cut and join this text.
  const std::string bare = "1 33591U 09005A   24001.50000000  .00000100  00000-0  80000-4 0  9990\n"
                           "2 33591  99.1000 100.0000 0014000 100.0000 260.0000 14.12500000 10000\n";
  // XML reply with two <omm> elements.
  const std::string xml = omm_file({"NOAA 19", "NOAA 18"});
  // kind is the slot kind from slot_kind: 't' for two-line files, 'x' for XML.
  struct Row {
    const char* what;
    std::string text;
    int kind;
    long sets;  // -1: refused
  } rows[] = {
      {"two-line sets", two, 't', 2},
      {"without name lines", bare + bare, 't', 2},
      {"blank lines between sets", two + "\n\n" + tle("X"), 't', 3},
      {"OMM", xml, 'x', 2},
      {"OMM with a byte-order mark", "\xEF\xBB\xBF" + xml, 'x', 2},
      {"empty", "", 't', -1},
      {"empty XML slot", "", 'x', -1},
      {"a name line without a set", two + "NOAA 20\n", 't', -1},
      {"line 1 without line 2", two + bare.substr(0, 70), 't', -1},
      {"line 2 cut", two.substr(0, two.size() - 12), 't', -1},
      {"a comment line", "# weather\n" + two, 't', -1},
      {"an HTML page", "<html><body>1 x</body></html>\n", 't', -1},
      {"XML for a two-line slot", xml, 't', -1},
      {"two-line text for an XML slot", two, 'x', -1},
      {"NUL bytes", two + std::string(1, '\0'), 't', -1},
      {"mean motion 0", tle("A").replace(tle("A").find("14.12500000"), 11, " 0.00000000"), 't', -1},
      {"inclination beyond 180", tle("A").replace(tle("A").find(" 99.1000"), 8, "199.1000"), 't', -1},
      {"XML cut", xml.substr(0, xml.size() - 7), 'x', -1},
      {"XML with a stray closing tag", "<?xml version=\"1.0\"?><ndm>" + omm("A") + "</x></ndm>", 'x', -1},
      {"XHTML page", "<?xml version=\"1.0\"?>\n<html><body><p>503</p></body></html>\n", 'x', -1},
  };
  // A reply is accepted exactly when the row expects a count; a refused reply must always give a
  // reason in why.
  for (const Row& r : rows) {
    const ElementReplyCheck c = check_element_reply(r.text, r.kind);
    EXPECT_EQ(c.ok, r.sets >= 0) << r.what << ": " << c.why;
    if (r.sets >= 0) EXPECT_EQ(c.sets, r.sets) << r.what;
    else EXPECT_FALSE(c.why.empty()) << r.what;
  }
  // Files as the service writes them: every set counts.
  EXPECT_EQ(check_element_reply(Sandbox::read(TARVEX_TEST_DATA "/satellites_979.txt"), 't').sets, 979);
  // Both formats of the same service file count the same 979 sets.
  EXPECT_EQ(check_element_reply(Sandbox::read(TARVEX_TEST_DATA "/satellites_979.xml"), 'x').sets, 979);
  // The bundled weather file counts 54 sets, the same number FarFewerSetsKeepTheOldFile uses as a
  // full old file.
  EXPECT_EQ(check_element_reply(Sandbox::read(TARVEX_SOURCE_DIR "/data/weather.txt"), 't').sets, 54);
  // The slot kind comes from the suffix alone: only ".xml" gives 'x', and any other name,
  // including one without a suffix, gives 't'.
  EXPECT_EQ(slot_kind("amateur.xml"), 'x');
  EXPECT_EQ(slot_kind("weather.txt"), 't');
  EXPECT_EQ(slot_kind("geo"), 't');
}

// An address must have an http or https scheme, in any case, and a host; a leading "-", another
// scheme, no host, or a space or line break inside refuses it.
TEST(ElementQuery, ServiceAddressMustBeHttp) {
  for (const char* ok : {"https://celestrak.org", "http://127.0.0.1:8080/", "HTTPS://example.org/x"})
    EXPECT_TRUE(valid_service_address(ok)) << ok;
  for (const char* bad : {"", "celestrak.org", "-o/etc/passwd", "file:///etc/passwd", "https://", "http:///x",
                          "https://a b", "https://a\nb", "ftp://x"})
    EXPECT_FALSE(valid_service_address(bad)) << bad;
}

// keplerfile_kind judges by the first lines only: an XML declaration gives 'x', a name line
// followed by a line starting "1 " gives 't', anything else gives 0.
TEST(KeplerfileKind, FirstLinesDecide) {
  Sandbox box;
  struct Row {
    const char* content;
    int kind;
  } rows[] = {
      {"<?xml version=\"1.0\"?>\n<ndm>\n", 'x'},
      {"NOAA 19\n1 33591U\n2 33591\n", 't'},
      {"\n1 33591U\n", 't'},                                  // an empty name line
      {"<!DOCTYPE html>\n1 x\n", 0},
      {"<html>\n<?xml\n", 0},
      {"1 33591U\n2 33591\n", 0},                            // no name lines
      {"NOAA 19\n", 0},                                      // no second line
      {"", 0},
      {"Invalid query: \"GROUP\" not found\n", 0},
      // A first line longer than 99 characters: its rest is read as the second line.
      {"NOAA 19 ...........................................................................................1 x\n", 't'},
  };
  // Every row overwrites the same file "f"; a path that does not exist is kind 0, not an error.
  for (const Row& r : rows) EXPECT_EQ(keplerfile_kind(box.write("f", r.content)), r.kind) << r.content;
  EXPECT_EQ(keplerfile_kind(box.path("nothing")), 0);
}

TEST(KeplerfileKind, CompleteOnlyWhenTheLastSetOrTheOuterElementIsWhole) {
  Sandbox box;
  const std::string two = tle("NOAA 19") + tle("NOAA 18");
  const std::string xml = omm_file({"NOAA 19", "NOAA 18"});
  struct Row {
    std::string content;
    int kind;
    bool complete;
  } rows[] = {
      {two, 't', true},
      {two + "\n\n", 't', true},
      {two.substr(0, two.size() - 2), 't', true},            // no final line end
      {two.substr(0, two.size() - 10), 't', false},          // cut inside line 2
      {two.substr(0, two.rfind("2 33591")), 't', false},     // cut after line 1
      {two.substr(0, two.rfind("1 33591")), 't', false},     // cut after the name line
      {xml, 'x', true},
      {"\xEF\xBB\xBF<!-- c --><!DOCTYPE ndm>\n<ndm>x</ndm >\n", 'x', true},
      {xml.substr(0, xml.size() - 4), 'x', false},           // cut in the closing tag
      {xml.substr(0, xml.size() / 2), 'x', false},
      {"<?xml version=\"1.0\"?>\n", 'x', false},               // no element at all
      {"<?xml version=\"1.0\"?><ndm><omm></omm></ndmx>", 'x', false},
      {"", 't', false},
  };
  // The same file "f" is rewritten for each row, so rows cannot affect one another.
  for (const Row& r : rows)
    EXPECT_EQ(keplerfile_complete(box.write("f", r.content), r.kind), r.complete) << r.content;
  // Kind 0, or a file that does not exist, is never complete.
  EXPECT_FALSE(keplerfile_complete(box.write("f", two), 0));
  EXPECT_FALSE(keplerfile_complete(box.path("nothing"), 't'));
}

// file_head_text returns the first n lines with CR LF turned into LF, and "..." when more text
// follows.
TEST(FileHead, PiecesOf79CharactersThenDots) {
  Sandbox box;
  std::string page;
  for (int i = 0; i < 60; ++i) page += "<p>line " + std::to_string(i) + "</p>\r\n";
  const auto head = file_head_text(box.write("page", page), 50);
  ASSERT_TRUE(head);
  EXPECT_TRUE(head->starts_with("<p>line 0</p>\n<p>line 1</p>\n")) << *head;
  EXPECT_TRUE(head->ends_with("<p>line 49</p>\n...")) << *head;

  // A long line comes in pieces of 79; what the terminal or window could take as a
  // command shows as '?'.
  const auto cut = file_head_text(box.write("long", std::string(200, 'a') + "\x1b[2J\x07\tb\n"), 2);
  // 200 letters give pieces of 79, and two lines allowed give 158 letters; the rest of the line is
  // cut with "...".
  EXPECT_EQ(*cut, std::string(158, 'a') + "...");
  // ESC and BEL become '?', while tab and newline pass unchanged.
  EXPECT_EQ(*file_head_text(box.write("esc", "\x1b]0;title\x07\tok\n"), 50), "?]0;title?\tok\n");
  // An empty file gives an empty text, not an absent one.
  EXPECT_EQ(*file_head_text(box.write("empty", ""), 50), "");
  // Bytes from 0x80 (a C1 control, half a character) reach no terminal as they are.
  EXPECT_EQ(*file_head_text(box.write("high", "caf\xC3\xA9 \x9b[2J\n"), 50), "caf\\xc3\\xa9 \\x9b[2J\n");
  // A file that does not exist gives no value at all.
  EXPECT_FALSE(file_head_text(box.path("nothing"), 50));

  // show_file_head puts the head into one "Error" box; for a missing file it adds no box, so only
  // one box is recorded.
  RecordingSink sink;
  show_file_head(box.path("page"), 1, sink);
  show_file_head(box.path("nothing"), 1, sink);
  ASSERT_EQ(sink.boxes.size(), 1u);
  EXPECT_EQ(sink.boxes[0], (std::pair<std::string, std::string>{"Error", "<p>line 0</p>\n..."}));
}

// Each code maps to one fixed message with the file name in it; any code not listed gives "Unknown
// error".
TEST(DownloadResult, TextsOfTheCodes) {
  EXPECT_EQ(download_result_text(kDownloadOk, "weather.txt"), "Download weather.txt OK");
  EXPECT_EQ(download_result_text(kDownloadFailed, "weather.txt"), "Download of weather.txt failed");
  EXPECT_EQ(download_result_text(kDownloadNoTool, "weather.txt"),
            "ERROR: Download problem; see preferences, tab 'Files'.");
  // The name goes in as text: "%s" is not read as a format.
  EXPECT_EQ(download_result_text(kDownloadNotElements, "a%sb"), "Download of a%sb empty!");
  EXPECT_EQ(download_result_text(7, "weather.txt"), "Unknown error");
}

// Nothing is run without a downloader or without a usable address, and the old file
// stays.
TEST(Download, RefusedBeforeAnythingRuns) {
  // The callback would be given each command text; counting them proves that nothing was started.
  Sandbox box;
  const std::string target = box.write("weather.txt", "old\n");
  RecordingSink sink;
  int commands = 0;
  auto count = [&](std::string_view) { ++commands; };
  {
    // PATH points to an empty directory for this block only, so curl cannot be found and the
    // download reports no tool.
    test::EnvGuard path("PATH", box.mkdir("empty-bin"));
    EXPECT_EQ(download_keplerfile({target, "https://celestrak.org", DL_CURL}, count, sink), kDownloadNoTool);
  }
  EXPECT_EQ(download_keplerfile({target, "https://celestrak.org", DL_NONE}, count, sink), kDownloadNoTool);
  // An address starting with "-" fails before any run, and the reason is written to the
  // diagnostics.
  EXPECT_EQ(download_keplerfile({target, "-K/etc/passwd", DL_CURL}, count, sink), kDownloadFailed);
  EXPECT_NE(sink.diags.find("Element_service \"-K/etc/passwd\" is no http:// or https:// address"),
            std::string::npos);
  // An empty target, or a target that is a directory, fails as well.
  EXPECT_EQ(download_keplerfile({"", "https://celestrak.org", DL_CURL}, count, sink), kDownloadFailed);
  EXPECT_EQ(download_keplerfile({box.mkdir("dir.txt"), "https://celestrak.org", DL_CURL}, count, sink),
            kDownloadFailed);
  EXPECT_EQ(commands, 0);
  EXPECT_EQ(Sandbox::read(target), "old\n");
  // Apart from the directories the test made itself, no temporary file was created.
  EXPECT_EQ(files_in(box.dir()), (std::vector<std::string>{"dir.txt", "empty-bin", "weather.txt"}));
}

// The fault table, once with each downloader.
class DownloadFaults : public ::testing::TestWithParam<int> {
 protected:
  // Each call binds a group and format to a body; "we ather&x" holds a space and an ampersand, so
  // its request shows whether the group was encoded as one value.
  void SetUp() override {
    server_.serve("weather", "TLE", weather_);
    server_.serve("omm", "XML", omm_);
    server_.serve("we ather&x", "TLE", weather_);
  }

  // One server for all rows of a test; each test adds the groups it needs.
  test::ElementServer server_;
  // Three two-line sets, the expected content after a successful TLE download.
  const std::string weather_ = tle("NOAA 19") + tle("METOP-B") + tle("NOAA 18");
  // Two OMM elements, the expected content after a successful XML download.
  const std::string omm_ = omm_file({"NOAA 19", "METOP-C"});
};

TEST_P(DownloadFaults, OldFileStaysUnlessTheReplyIsACompleteElementFile) {
  // The parameter is DL_CURL or DL_WGET; the argv positions below differ between them.
  const int tool = GetParam();
  const bool curl = tool == DL_CURL;
  // An address at which a connection is refused, so the downloader fails before any reply.
  const std::string refused = test::refused_address();
  struct Row {
    const char* name;
    int code;
    std::string service;
    std::vector<std::string> sats;  // what "Read sats from selected file(s)" finds after a success
  } rows[] = {
      {"weather.txt", kDownloadOk, "", {"NOAA 19", "METOP-B", "NOAA 18"}},
      {"omm.xml", kDownloadOk, "", {"NOAA 19", "METOP-C"}},
      {"we ather&x.txt", kDownloadOk, "", {"NOAA 19", "METOP-B", "NOAA 18"}},
      // An error status fails the downloader (curl with -f), whatever the body.
      {"missing.txt", kDownloadFailed, "", {}},
      {"empty.txt", kDownloadNotElements, "", {}},
      {"cut-weather.txt", kDownloadFailed, "", {}},       // shorter than announced
      {"cutraw-weather.txt", kDownloadNotElements, "", {}},  // only the content shows it
      {"cutraw-omm.xml", kDownloadNotElements, "", {}},
      {"huge.txt", kDownloadNotElements, "", {}},
      {"hugeraw.txt", kDownloadNotElements, "", {}},
      {"weather.txt", kDownloadFailed, refused, {}},
  };
  // Each row gets its own sandbox, so the directory listing below sees only that row's files.
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.name) + " " + (r.service.empty() ? "" : r.service));
    Sandbox box;
    // The old file's mode is set so that a success can be seen to carry it over.
    const std::string target = box.write(r.name, "OLD ELEMENTS\n");
    ::chmod(target.c_str(), 0640);
    RecordingSink sink;
    std::string command;
    // The constructor starts the downloader and hands the command text to the callback at once.
    KeplerDownload d({target, r.service.empty() ? server_.address() : r.service, tool},
                     [&](std::string_view c) { command = c; }, sink);
    // The reply goes to a file of its own beside the target, named by the process.
    EXPECT_EQ(std::filesystem::path(d.temp_path()).parent_path(), box.dir());
    // The temporary name holds the process id.
    EXPECT_NE(d.temp_path().find(std::to_string(::getpid())), std::string::npos);
    // The temporary path is curl's -o value at index 3 and wget's -O value at index 5.
    EXPECT_EQ(d.argv()[curl ? 3 : 5], d.temp_path());
    EXPECT_EQ(command, d.command());
    EXPECT_TRUE(command.starts_with(curl ? "curl -s -o " : "wget -q --tries=3 --timeout=10 -O ")) << command;
    // The temporary file already exists before wait; its inode is kept to compare after the
    // rename.
    struct stat tmp_st {};
    ASSERT_EQ(::stat(d.temp_path().c_str(), &tmp_st), 0);

    // wait blocks until the downloader ends and returns the final code.
    EXPECT_EQ(d.wait(), r.code);
    // On any outcome the target is the only file left.
    EXPECT_EQ(files_in(box.dir()), (std::vector<std::string>{r.name}));  // no temporary file left
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    // A failed download only writes diagnostics; a refused reply also shows its head in a box.
    if (r.code != kDownloadOk) {
      EXPECT_EQ(Sandbox::read(target), "OLD ELEMENTS\n");
      EXPECT_EQ(sink.boxes.empty(), r.code == kDownloadFailed);
      continue;
    }
    // The checked reply itself was renamed into place, with the old file's permissions.
    EXPECT_EQ(st.st_ino, tmp_st.st_ino);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(Sandbox::read(target), std::string(r.name).ends_with(".xml") ? omm_ : weather_);
    EXPECT_TRUE(sink.boxes.empty());

    // The downloaded file is read back as slot 0, the only slot selected, with the sandbox used
    // for all search directories.
    Settings settings;
    settings.kepler_slots[0].name = target;
    KeplerFileList files;
    read_selected_files(files, settings, {true, false, false, false}, SearchDirs{box.dir(), box.dir(), box.dir()},
                        kNow, sink);
    ASSERT_EQ(files.size(), 1u);
    std::vector<std::string> names;
    for (const Satellite& s : files.front().sats) names.push_back(s.name);
    EXPECT_EQ(names, r.sats);
  }
  // The group reached the service as one value, encoded.
  const std::string log = server_.requests();
  EXPECT_NE(log.find("/NORAD/elements/gp.php?GROUP=weather&FORMAT=TLE\n"), std::string::npos) << log;
  EXPECT_NE(log.find("?GROUP=omm&FORMAT=XML\n"), std::string::npos) << log;
  EXPECT_NE(log.find("?GROUP=we%20ather%26x&FORMAT=TLE\n"), std::string::npos) << log;
}

// A reply with a success status still goes through the content check.
TEST_P(DownloadFaults, RefusedReplyShowsItsHead) {
  Sandbox box;
  // A page with a success status (a portal, a proxy's notice) reaches the check.
  const std::string target = box.write("notice.txt", "OLD\n");
  RecordingSink sink;
  // A null callback is allowed when no command text is wanted.
  const int code = download_keplerfile({target, server_.address(), GetParam()}, nullptr, sink);
  EXPECT_EQ(code, kDownloadNotElements);
  EXPECT_EQ(Sandbox::read(target), "OLD\n");
  ASSERT_EQ(sink.boxes.size(), 1u);
  EXPECT_EQ(sink.boxes[0].first, "Error");
  EXPECT_TRUE(sink.boxes[0].second.starts_with("<html>\n<head><title>Notice</title></head>\n"))
      << sink.boxes[0].second;
  // The reason names the mismatch between slot kind and reply.
  EXPECT_NE(sink.diags.find("a two-line file was asked for and the reply is XML or HTML"), std::string::npos)
      << sink.diags;
}

// Replies a hostile or broken service gives: each is refused (or the downloader fails
// on its status) and the old file stays; a moved service is followed.
TEST_P(DownloadFaults, ReplyMustBeWhatTheSlotExpects) {
  // Each group added below gives one kind of bad reply; row names such as status-503 and hops-6
  // also ask the server for a status or a number of redirects.
  const int tool = GetParam();
  const std::string xhtml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE html>\n"
                            "<html xmlns=\"http://www.w3.org/1999/xhtml\"><body><p>Service Unavailable</p></body></html>\n";
  server_.serve("xhtml", "XML", xhtml);
  server_.serve("asomm", "TLE", omm_);
  server_.serve("astle", "XML", weather_);
  server_.serve("garbage", "TLE", tle("NOAA 19") + "<p>Internal error, retry</p>\n" + tle("NOAA 18"));
  const std::size_t last_omm = omm_.rfind("<omm");
  server_.serve("garbageomm", "XML", omm_.substr(0, last_omm) + "<p>Internal error, retry\n" + omm_.substr(last_omm));
  server_.serve("textomm", "XML", omm_.substr(0, last_omm) + "stray text\n" + omm_.substr(last_omm));
  std::string part = omm("PART");
  // Sixteen characters is the whole <BSTAR>0</BSTAR> element, so this set lacks one field.
  part.erase(part.find("<BSTAR>0</BSTAR>"), 16);
  server_.serve("partomm", "XML", omm_.substr(0, last_omm) + part + omm_.substr(last_omm));
  server_.serve("badset", "TLE", tle("NOAA 19") + "X\n1 33591U 09005A   24001.50000000  .00000100  00000-0  80000-4 0  9990\n"
                                                  "2 33591  99.1000 100.0000 0014000 100.0000 260.0000  0.00000000 10000\n");
  server_.serve("nosets", "XML", "<?xml version=\"1.0\"?>\n<ndm>\n</ndm>\n");
  struct Row {
    const char* name;
    int code;
    const char* why;  // in the messages of a refused reply
  } rows[] = {
      {"status-503-xhtml.xml", kDownloadFailed, "ended with status"},
      {"status-500-weather.txt", kDownloadFailed, "ended with status"},  // a good body does not help
      {"status-404-weather.txt", kDownloadFailed, "ended with status"},
      {"xhtml.xml", kDownloadNotElements, "the reply holds no element set"},
      {"asomm.txt", kDownloadNotElements, "a two-line file was asked for"},
      {"astle.xml", kDownloadNotElements, "an XML file was asked for"},
      {"garbage.txt", kDownloadNotElements, "line 4 '<p>Internal error, retry</p>' is no part of an element set"},
      {"garbageomm.xml", kDownloadNotElements, "line 4 holds text that is no part of an element"},
      {"textomm.xml", kDownloadNotElements, "line 4 holds text that is no part of an element"},
      {"partomm.xml", kDownloadNotElements, "1 of 3 element sets are incomplete"},
      {"badset.txt", kDownloadNotElements, "the element set at line 5 holds impossible values"},
      {"nosets.xml", kDownloadNotElements, "the reply holds no element set"},
      {"hops-1-weather.txt", kDownloadOk, ""},
      {"hops-5-weather.txt", kDownloadOk, ""},
      {"hops-6-weather.txt", kDownloadFailed, "ended with status"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Sandbox box;
    const std::string target = box.write(r.name, "OLD ELEMENTS\n");
    RecordingSink sink;
    // Rows that do not reach a checked reply end as kDownloadFailed with a status reason; hops-5
    // succeeds and hops-6 fails, matching the limit of five redirects both downloaders are given.
    EXPECT_EQ(download_keplerfile({target, server_.address(), tool}, nullptr, sink), r.code) << sink.diags;
    // Success or failure, no temporary file remains beside the target.
    EXPECT_EQ(files_in(box.dir()), (std::vector<std::string>{r.name}));
    if (r.code == kDownloadOk) {
      EXPECT_EQ(Sandbox::read(target), weather_);
      continue;
    }
    EXPECT_EQ(Sandbox::read(target), "OLD ELEMENTS\n");
    EXPECT_NE(sink.diags.find(r.why), std::string::npos) << sink.diags;
  }
}

// A reply with fewer than half the sets of the file it would replace is kept beside it;
// the user takes it with accept_shrink.
TEST_P(DownloadFaults, FarFewerSetsKeepTheOldFile) {
  // Fifty-four sets, the size of the bundled weather file.
  std::string many;
  for (int i = 0; i < 54; ++i) many += tle("SAT " + std::to_string(i));
  // Five sets: two of them are fewer than half.
  std::string five;
  for (int i = 0; i < 5; ++i) five += tle("SAT " + std::to_string(i));
  server_.serve("one", "TLE", tle("NOAA 19"));
  server_.serve("two", "TLE", tle("NOAA 19") + tle("NOAA 18"));
  server_.serve("oneomm", "XML", omm_file({"NOAA 19"}));
  // old is the file replaced; accept takes a shrunk reply anyway.
  struct Row {
    const char* name;
    std::string old;
    bool accept;
    int code;
  } rows[] = {
      {"one.txt", many, false, kDownloadShrunk},
      {"one.txt", many, true, kDownloadOk},
      {"two.txt", five, false, kDownloadShrunk},               // 2 of 5: fewer than half
      {"two.txt", tle("A") + tle("B") + tle("C") + tle("D"), false, kDownloadOk},  // exactly half
      {"oneomm.xml", omm_file({"A", "B", "C"}), false, kDownloadShrunk},
      {"one.txt", "OLD ELEMENTS\n", false, kDownloadOk},       // a file without sets is no measure
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.name) + (r.accept ? " accepted" : ""));
    Sandbox box;
    const std::string target = box.write(r.name, r.old);
    RecordingSink sink;
    DownloadRequest req{target, server_.address(), GetParam()};
    // With accept_shrink the reply replaces the file even when it is much smaller.
    req.accept_shrink = r.accept;
    EXPECT_EQ(download_keplerfile(req, nullptr, sink), r.code) << sink.diags;
    if (r.code == kDownloadOk) {
      EXPECT_EQ(files_in(box.dir()), (std::vector<std::string>{r.name}));
      EXPECT_NE(Sandbox::read(target), r.old);
      continue;
    }
    EXPECT_EQ(Sandbox::read(target), r.old);
    // A shrunk reply is saved beside the target under its name plus ".new"; the old file is
    // unchanged.
    const std::string aside = std::string(r.name) + ".new";
    EXPECT_EQ(files_in(box.dir()), (std::vector<std::string>{r.name, aside}));
    // The set-aside file holds the reply's sets: two for "two", one for the others.
    EXPECT_EQ(element_file_sets(box.path(aside)), std::string(r.name).starts_with("two") ? 2 : 1);
    EXPECT_NE(sink.diags.find("the file is kept and the reply saved as " + box.path(aside)), std::string::npos)
        << sink.diags;
    // The result text names the file and says the old one is kept.
    EXPECT_EQ(download_result_text(r.code, r.name), std::string("Download of ") + r.name +
                                                        " holds far fewer sets; old file kept");
  }
}

// A server that never answers: the caller's loop goes on, the downloader's own
// time-outs end it, and the old file stays.
TEST_P(DownloadFaults, SilentServerDoesNotHoldTheCaller) {
  // The test runs as a caller's event loop would: poll the download, wait on its handle, repeat.
  Sandbox box;
  const std::string target = box.write("silent.txt", "OLD\n");
  RecordingSink sink;
  const auto start = Clock::now();
  KeplerDownload d({target, server_.address(), GetParam()}, nullptr, sink);
  // The constructor only starts the downloader; it returns at once, even if the server never
  // answers.
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
  // handle is a descriptor that can be waited on with poll.
  ASSERT_GE(d.handle(), 0);
  int turns = 0;
  // poll never blocks; each turn waits at most 250 ms, so the loop keeps turning while the
  // downloader waits.
  while (d.poll() == kDownloadRunning) {
    const auto before = Clock::now();
    pollfd p{d.handle(), POLLIN, 0};
    ::poll(&p, 1, 250);
    ++turns;
    ASSERT_LT(Clock::now() - before, std::chrono::milliseconds(1000));
    // A hard limit of 90 seconds keeps a downloader that never ends from hanging the test.
    ASSERT_LT(Clock::now() - start, std::chrono::seconds(90));
  }
  const auto took = Clock::now() - start;
  EXPECT_EQ(d.result(), kDownloadFailed);
  EXPECT_GT(turns, 20);
  // curl gives up after 10 silent seconds, wget after three tries of 10 seconds.
  EXPECT_GE(took, std::chrono::seconds(GetParam() == DL_CURL ? 9 : 29));
  EXPECT_EQ(Sandbox::read(target), "OLD\n");
  EXPECT_EQ(files_in(box.dir()), (std::vector<std::string>{"silent.txt"}));
}

// cancel ends the download: the result is failed and the handle is -1.
TEST_P(DownloadFaults, CancelEndsTheDownloaderAndKeepsTheFile) {
  Sandbox box;
  const std::string target = box.write("silent.txt", "OLD\n");
  RecordingSink sink;
  {
    KeplerDownload d({target, server_.address(), GetParam()}, nullptr, sink);
    EXPECT_EQ(d.poll(), kDownloadRunning);
    d.cancel();
    EXPECT_EQ(d.result(), kDownloadFailed);
    EXPECT_EQ(d.handle(), -1);
  }
  {
    // Going away cancels too.
    KeplerDownload d({target, server_.address(), GetParam()}, nullptr, sink);
    // Leaving the scope while the download runs cancels it as well; afterwards the target and the
    // directory are unchanged.
    EXPECT_EQ(d.poll(), kDownloadRunning);
  }
  EXPECT_EQ(Sandbox::read(target), "OLD\n");
  EXPECT_EQ(files_in(box.dir()), (std::vector<std::string>{"silent.txt"}));
}

// A temporary file of an earlier run under the same process id is passed over.
TEST_P(DownloadFaults, StaleTemporaryFileDoesNoHarm) {
  // A file named after the target, the process id and "_0" already exists before the download.
  Sandbox box;
  const std::string target = box.write("weather.txt", "OLD\n");
  const std::string stale = box.write("weather.txt.tmp" + std::to_string(::getpid()) + "_0", "stale\n");
  RecordingSink sink;
  // The download neither fails on that file nor overwrites or removes it.
  EXPECT_EQ(download_keplerfile({target, server_.address(), GetParam()}, nullptr, sink), kDownloadOk);
  EXPECT_EQ(Sandbox::read(target), weather_);
  EXPECT_EQ(Sandbox::read(stale), "stale\n");
}

// Every DownloadFaults test runs once with curl and once with wget, named after the tool.
INSTANTIATE_TEST_SUITE_P(Tool, DownloadFaults, ::testing::Values(DL_CURL, DL_WGET),
                         [](const ::testing::TestParamInfo<int>& i) { return i.param == DL_CURL ? "curl" : "wget"; });

}  // namespace
}  // namespace tarvex
