/*
 * Tests the preference table, pref_table() with one PrefRow per key, which drives defaults
 * (build_pref_defaults), writing (format_pref_file, write_pref_file), reading (read_pref_text,
 * read_pref_file), text checks (pref_text_accepted) and unit conversion (pref_to_field,
 * pref_to_file) for the Settings record. Each row gives a key name, a kind, a default, an optional
 * range and accessors into Settings. Several tests walk the whole table, so a new row gets
 * round-trip, default and bound checks with no new test code. read_pref_file returns 0 when the
 * file is read, 1 when it is missing and 2 when it is refused as not a preference file. Messages
 * go to a RecordingSink, most with the prefix "Err in preferences: ".
 */
#include "prefs/pref_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "orbit/angles.h"
#include "support/recording_sink.h"
#include "support/sandbox.h"

namespace tarvex {
namespace {

using test::RecordingSink;
using test::Sandbox;

// getline drops each '\n', and a trailing newline adds no empty last element, so a file of N lines
// gives N strings.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// A fresh Settings filled by the table; the reference every comparison starts from.
Settings defaults() {
  Settings s;
  build_pref_defaults(s);
  return s;
}

// Starts from the defaults, so every field the text does not set keeps its default, and a case can
// check a field against its default value.
Settings read_text(const std::string& text, RecordingSink& sink) {
  Settings s = defaults();
  read_pref_text(text, s, sink);
  return s;
}

TEST(PrefTable, DefaultsAreWrittenInTableOrderWithTheFormatOfEachKind) {
  // A record filled with other values gets every default back from the table.
  Settings scrambled;
  // Every field set here differs from its default. After build_pref_defaults the output must equal
  // the defaults' output, so the builder must overwrite each field and empty satellite_entries.
  scrambled.wnd_autoplace = false;
  scrambled.rep_time = 9;
  scrambled.poscmd = "x";
  scrambled.clr_raster = RgbColor{0, 1, 2, 3};
  scrambled.satellite_entries.push_back({"Satellite", "X", "1 1"});
  build_pref_defaults(scrambled);
  const std::string text = format_pref_file(scrambled);
  EXPECT_EQ(text, format_pref_file(defaults()));

  const auto lines = lines_of(text);
  const auto table = pref_table();
  // The loop pairs line i with row i for every row but the last, so it relies on the multi-valued
  // Satellite row being the last row of the table.
  ASSERT_EQ(lines.size(), table.size() - 1);  // "Satellite" has no entry by default
  for (std::size_t i = 0; i + 1 < table.size(); ++i) {
    std::string key(table[i].name);
    // Keys are padded to 20 characters and followed by ": ". Longer keys are written whole, so
    // "Buttonsatsel_position", 21 characters, is followed directly by ": ".
    if (key.size() < 20) key.resize(20, ' ');
    EXPECT_EQ(lines[i].substr(0, key.size() + 2), key + ": ");
  }

  // One line per kind: flags as y/n, option rows as their words, floats with each row's own
  // decimals, colours as six lower-case hex digits, and an empty text as nothing after ": ".
  const char* expected[] = {
      "wnd_autoplace       : y",
      "show_rot_surr       : n",
      "Norad_file          : weather.txt",
      "Norad_file2         : geo.txt",
      "nor_elem.max_age    : 5",
      "Hour_Offset         : 0.00",
      "Sec_Offset          : 0.0",
      "Localtime_UTCOffset : 1.00",
      "Observer_Name       : ",
      "Observer_Lon        : 5.000000",
      "Observer_Lat        : 52.000000",
      "Rotortype           : Elev-Azim",
      "X_Dir_0             : east",
      "Passflip_if_maxelev : 87",
      "Ena_lookahead       : Off",
      "Radio_horizon       : On",
      "DiSEqC_Deg2step     : 16",
      "Eth_PORT            : 23",
      "Baudrate            : 19200",
      "Poscmd              : %d,%d,%d",
      "Map_size            : 2.000000",
      "Buttonsatsel_position: right",  // a key longer than the padding is not cut
      "Clr.sat_track_nsel  : 404040",
      "Clr.ref_mark        : ff00ff",
      "Clr.radio_hor       : 0000ff",
      "Clr.number          : 000000",
      "Shadow_fact         : 0.8",
  };
  for (const char* e : expected)
    EXPECT_NE(std::find(lines.begin(), lines.end(), e), lines.end()) << e;
}

// A value inside the key's range, other than its default, rounded to `decimals`
// digits; it differs from row to row, so that two rows bound to one field would show.
double inside(const PrefRow& row, int n, int decimals) {
  // (n * 37) % 97 lies in 0..96, so frac runs from 1/99 to 97/99 and never reaches 0 or 1. For
  // example n = 1 gives 38/99, about 0.384 of the way from min to max.
  const double frac = ((n * 37) % 97 + 1) / 99.0;
  const double scale = std::pow(10.0, decimals);
  const double v = std::round((row.range.min + (row.range.max - row.range.min) * frac) * scale) / scale;
  // Floats are compared as float, because the field stores a float and a double that rounds to the
  // default would write the default line.
  const bool is_default =
      row.kind == PrefKind::Integer ? v == row.def_int : static_cast<float>(v) == row.def_float;
  // Rounding can land on the default; range.max is then used, which is in range and, for the rows
  // the test meets, differs from the default.
  return is_default ? row.range.max : v;
}

// A value for every key that differs from its default and exercises the writer's
// forms: quoted text, text with quotes, each float precision, option words.
Settings all_changed() {
  Settings s = defaults();
  // std::less<> lets find take row.name as it is, without building a std::string for each lookup.
  const std::map<std::string, std::string, std::less<>> texts = {
      {"Norad_file", "/data/my elements/weather.txt"},  // quoted: holds a space
      {"Norad_file1", "amateur.txt"},
      {"Norad_file2", "./geo:2.txt"},                   // quoted: holds a colon
      {"Norad_file3", "st=ations.xml"},                 // quoted: holds "="
      {"Element_service", "http://127.0.0.1:8080/"},
      {"Observer_Name", "Home\troof"},
      {"Map_file", "/maps/big earth.jpg"},
      {"Places_file", "places.xml"},
      {"Eth_IP", "192.168.1.77"},
      {"Eth_IP1", "rotor.local"},
      {"Eth_IP2", "10.0.0.2"},
      {"Eth_IP3", "10.0.0.3"},
      {"Eth_IP4", "10.0.0.4"},
      {"Eth_IPA", "esp"},
      {"Eth_PORT", "4533"},
      {"Eth_PORT1", "23"},
      {"Eth_PORT2", "8080"},
      {"Rotctld_IP", "rotator.lan"},
      {"Rotctld_PORT", "4535"},
      {"Radio_IP", "rig.lan"},
      {"Radio_PORT", "4540"},
      {"Port_device", "/dev/serial/by-id/usb-FTDI_FT232R_A1B2-if00-port0"},
      {"Poscmd", "P %d %d %d"},
      {"Prog_up", "rotor.sh \"%s\" up"},                // holds quotes: written bare
      {"Prog_down", "beep"},
      {"Prog_track", "log %e %a"},
      {"Prog_trackup", "start"},
      {"frmt_track", "%t %e %a"},
      {"sat_posfile", "pos file.txt"},
  };
  // n counts rows from 1, so each row gets its own value and two rows bound to one field would
  // write the same value twice and fail the round trip.
  int n = 0;
  for (const PrefRow& row : pref_table()) {
    ++n;
    switch (row.kind) {
      case PrefKind::Flag:
      case PrefKind::Option:
        // Flags and option rows both store a bool, so flipping the default is enough to change
        // their line.
        row.flag(s) = !row.def_flag;
        break;
      case PrefKind::Integer:
        row.integer(s) = static_cast<std::int32_t>(inside(row, n, 0));
        break;
      case PrefKind::Colour:
        // The components vary with n, so no two colour rows hold the same colour.
        row.colour(s) = RgbColor{0, static_cast<std::uint16_t>(n), 0x80, static_cast<std::uint16_t>(255 - n)};
        break;
      case PrefKind::Float:
        // Rows with negative decimals get three digits.
        row.real(s) = static_cast<float>(inside(row, n, row.decimals < 0 ? 3 : row.decimals));
        break;
      case PrefKind::String: {
        auto it = texts.find(row.name);
        // Every String row needs an entry in texts, so a new text key fails here until it is given
        // a test value.
        EXPECT_NE(it, texts.end()) << "no test value for " << row.name;
        if (it != texts.end()) row.text(s) = it->second;
        break;
      }
      case PrefKind::Multi:
        // Two entries: the name with a space must be written quoted, the other bare.
        row.multi(s) = {{"Satellite", "NOAA 19", "1 1"}, {"Satellite", "METOP-B", "0 1"}};
        break;
    }
  }
  return s;
}

TEST(PrefTable, EveryKeyRoundTripsThroughWriteAndRead) {
  Sandbox box;
  const Settings changed = all_changed();
  const std::string path = box.path("tarvex.ini");
  // write_pref_file returns 0 on success, and the file holds exactly what format_pref_file
  // produces.
  ASSERT_EQ(write_pref_file(path, changed), 0);
  const std::string text = Sandbox::read(path);
  EXPECT_EQ(text, format_pref_file(changed));

  // Every line differs from the default line, so nothing passes by staying default.
  const auto def_lines = lines_of(format_pref_file(defaults()));
  const auto new_lines = lines_of(text);
  // Compared line by line with the defaults: a row the writer skipped or wrote unchanged would
  // show here.
  for (std::size_t i = 0; i < def_lines.size(); ++i) EXPECT_NE(def_lines[i], new_lines[i]);

  RecordingSink sink;
  Settings back = defaults();
  ASSERT_EQ(read_pref_file(path, back, sink), 0);
  EXPECT_EQ(sink.diags, "");
  // Reading the written file back and formatting it again gives the same text, so no key loses
  // precision or quoting on the way.
  EXPECT_EQ(format_pref_file(back), text);
  // Spot checks on the fields themselves.
  EXPECT_EQ(back.kepler_slots[0].name, "/data/my elements/weather.txt");
  EXPECT_EQ(back.observer_name, "Home\troof");
  EXPECT_EQ(back.prog_up, "rotor.sh \"%s\" up");
  EXPECT_TRUE(back.rotortype_xy);
  EXPECT_FALSE(back.wnd_autoplace);
  EXPECT_EQ(back.clr_raster.blue, changed.clr_raster.blue);
  EXPECT_EQ(back.map_size, changed.map_size);
  ASSERT_EQ(back.satellite_entries.size(), 2u);
  EXPECT_EQ(back.satellite_entries[0].value, "NOAA 19");
  EXPECT_EQ(back.satellite_entries[0].rest, "1 1");

  const auto has = [&](const std::string& line) {
    return std::find(new_lines.begin(), new_lines.end(), line) != new_lines.end();
  };
  EXPECT_TRUE(has("Map_file            : \"/maps/big earth.jpg\""));
  EXPECT_TRUE(has("Prog_up             : rotor.sh \"%s\" up"));
  EXPECT_TRUE(has("Rotortype           : X-Y"));
  // A satellite name with a space is quoted; the rest follows after two blanks.
  EXPECT_TRUE(has("Satellite           : \"NOAA 19\"  1 1"));
  EXPECT_TRUE(has("Satellite           : METOP-B  0 1"));
}

TEST(PrefTable, ReadSideRules) {
  struct Case {
    const char* what;
    std::string text;
    std::function<void(const Settings&)> check;
  };
  // Each case reads its text over the defaults and checks the fields. Keys are case-sensitive
  // ("rep_time" sets nothing), only the exact true word sets an option, only a lower-case y sets a
  // flag, a text value with a quote followed directly by more text is dropped silently, and the
  // NUL case's string is 21 bytes so the reader sees the NUL and the garbage after it. The sink
  // must stay empty in every case.
  const std::vector<Case> cases = {
      {"'=' separates", "Rep_time = 2.5\n", [](const Settings& s) { EXPECT_EQ(s.rep_time, 2.5f); }},
      {"tabs and colons", "Rep_time\t:\t2.5\n", [](const Settings& s) { EXPECT_EQ(s.rep_time, 2.5f); }},
      {"last line without newline", "Baudrate 9600\nRep_time 2.5",
       [](const Settings& s) { EXPECT_EQ(s.rep_time, 2.5f); EXPECT_EQ(s.baudrate, 9600); }},
      {"CR LF line ends", "Rep_time 2.5\r\nBaudrate 9600\r\n",
       [](const Settings& s) { EXPECT_EQ(s.rep_time, 2.5f); EXPECT_EQ(s.baudrate, 9600); }},
      {"comment after value", "Rep_time 2.5# two and a half\n", [](const Settings& s) { EXPECT_EQ(s.rep_time, 2.5f); }},
      {"commented-out line", "# Rep_time 2.5\n", [](const Settings& s) { EXPECT_EQ(s.rep_time, 1.0f); }},
      {"option words match exactly", "Rotortype x-y\n", [](const Settings& s) { EXPECT_FALSE(s.rotortype_xy); }},
      {"option true word", "Rotortype X-Y\n", [](const Settings& s) { EXPECT_TRUE(s.rotortype_xy); }},
      {"option unknown word gives false", "Radio_horizon yes\n", [](const Settings& s) { EXPECT_FALSE(s.radio_horizon); }},
      {"colour", "Clr.raster 808080\n",
       [](const Settings& s) {
         // 80 in hex is 128 for each component.
         EXPECT_EQ(s.clr_raster.red, 128); EXPECT_EQ(s.clr_raster.green, 128); EXPECT_EQ(s.clr_raster.blue, 128);
       }},
      {"colour components", "Clr.number 0a0b0c\n",
       [](const Settings& s) {
         // Each pair of hex digits gives one component in order: 0a, 0b, 0c give 10, 11, 12.
         EXPECT_EQ(s.clr_number.red, 10); EXPECT_EQ(s.clr_number.green, 11); EXPECT_EQ(s.clr_number.blue, 12);
       }},
      {"flag begins with y", "Serial yes\nEthernet Y\nSunshadow no\n",
       [](const Settings& s) { EXPECT_TRUE(s.serial); EXPECT_FALSE(s.ethernet); EXPECT_FALSE(s.sunshadow); }},
      {"USB sets the decoder field", "USB y\n", [](const Settings& s) { EXPECT_TRUE(s.usb_decoder); }},
      {"USB_DECODER sets it too", "USB_DECODER y\n", [](const Settings& s) { EXPECT_TRUE(s.usb_decoder); }},
      {"numbers at the bounds of their range", "Rep_time 0.1\nObserver_Lat -90\nBaudrate 1000000\n",
       [](const Settings& s) { EXPECT_EQ(s.rep_time, 0.1f); EXPECT_EQ(s.observer.lat, -90.0f); EXPECT_EQ(s.baudrate, 1000000); }},
      {"signs and exponents", "Hour_Offset +2.5\nSec_Offset -1e1\nClr.raster 0x0a0b0c\n",
       [](const Settings& s) {
         // A leading '+', an exponent and a 0x prefix on a colour are all accepted.
         EXPECT_EQ(s.hour_offset, 2.5f); EXPECT_EQ(s.sec_offset, -10.0f); EXPECT_EQ(s.clr_raster.blue, 12); }},
      {"quoted path with spaces", "Map_file \"/my maps/earth map.gif\"\n",
       [](const Settings& s) { EXPECT_EQ(s.map_file, "/my maps/earth map.gif"); }},
      {"unquoted words joined by the rest text", "Observer_Name  My home   # comment\n",
       [](const Settings& s) { EXPECT_EQ(s.observer_name, "My home"); }},
      {"rest keeps inner spacing", "Prog_up run.sh  %s x\n", [](const Settings& s) { EXPECT_EQ(s.prog_up, "run.sh %s x"); }},
      {"key without value is ignored", "Map_file\nMap_file   \n", [](const Settings& s) { EXPECT_EQ(s.map_file, "earthmap.gif"); }},
      {"quote followed by no separator does not count", "Map_file \"a b\"c\n",
       [](const Settings& s) { EXPECT_EQ(s.map_file, "earthmap.gif"); }},
      {"unknown keys are skipped", "No_such_key 5\nrep_time 7\n", [](const Settings& s) { EXPECT_EQ(s.rep_time, 1.0f); }},
      {"last occurrence wins", "Rep_time 2\nRep_time 3\n", [](const Settings& s) { EXPECT_EQ(s.rep_time, 3.0f); }},
      {"empty quoted value", "Eth_PORT \"\"\n", [](const Settings& s) { EXPECT_EQ(s.eth_port, ""); }},
      {"satellite entries in order", "Satellite NOAA-19 1 0\nSatellite \"NOAA 18\"  0 1\nSatellite ext\n",
       [](const Settings& s) {
         // Satellite is the one key that may repeat: each line adds an entry in file order, and a
         // line with only a name leaves rest empty.
         ASSERT_EQ(s.satellite_entries.size(), 3u);
         EXPECT_EQ(s.satellite_entries[0].value, "NOAA-19");
         EXPECT_EQ(s.satellite_entries[0].rest, "1 0");
         EXPECT_EQ(s.satellite_entries[1].value, "NOAA 18");
         EXPECT_EQ(s.satellite_entries[1].rest, "0 1");
         EXPECT_EQ(s.satellite_entries[2].rest, "");
       }},
      {"NUL ends a line", std::string("Rep_time 2.5\0garbage\n", 21), [](const Settings& s) { EXPECT_EQ(s.rep_time, 2.5f); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingSink sink;
    // SCOPED_TRACE names the case, so a failure inside the check lambda shows which text caused
    // it.
    c.check(read_text(c.text, sink));
    EXPECT_EQ(sink.diags, "");
  }
}

// Each line the reader refuses, with its message; the field keeps what it held.
TEST(PrefTable, NumbersThatAreNoneNotFiniteOrOutOfRangeAreRefusedByLine) {
  struct Case {
    std::string text;
    std::string message;
    std::function<void(const Settings&)> check;
  };
  // Rep_time's default is 1.0, written with its row's format in the messages below.
  const auto rep_time_default = [](const Settings& s) { EXPECT_EQ(s.rep_time, 1.0f); };
  // A refused line keeps the field and names what is kept: "default X" when the field still holds
  // its default, "value X" when an earlier line set it. Numbers must be whole and finite, integers
  // take no decimal point, colours are six hex digits, and port texts are checked as numbers in
  // 1..65535 even though they are stored as text. A null check means only the message is compared.
  const std::vector<Case> cases = {
      {"Rep_time 1e30\n", "line 1: Rep_time 1e30 is out of range (0.1..100); default 1.0 kept", rep_time_default},
      {"Rep_time inf\n", "line 1: Rep_time inf is not finite; default 1.0 kept", rep_time_default},
      {"Rep_time -nan\n", "line 1: Rep_time -nan is not a number; default 1.0 kept", rep_time_default},
      {"Rep_time abc\n", "line 1: Rep_time abc is not a number; default 1.0 kept", rep_time_default},
      {"Rep_time 0\n", "line 1: Rep_time 0 is out of range (0.1..100); default 1.0 kept", rep_time_default},
      {"Rep_time 2,5\n", "line 1: Rep_time 2,5 is not a number; default 1.0 kept", rep_time_default},
      {"Localtime_UTCOffset 1e30\n",
       "line 1: Localtime_UTCOffset 1e30 is out of range (-23..23); default 1.00 kept",
       [](const Settings& s) { EXPECT_EQ(s.localtime_utcoffset, 1.0f); }},
      {"Observer_Lat 90.5\n", "line 1: Observer_Lat 90.5 is out of range (-90..90); default 52.000000 kept",
       [](const Settings& s) { EXPECT_EQ(s.observer.lat, 52.0f); }},
      {"Elev_horizon -1e300\n", "line 1: Elev_horizon -1e300 is out of range (-10..90); default 0 kept",
       [](const Settings& s) { EXPECT_EQ(s.elev_horizon, 0.0f); }},
      {"Map_size 6\n", "line 1: Map_size 6 is out of range (1..4); default 2.000000 kept",
       [](const Settings& s) { EXPECT_EQ(s.map_size, 2.0f); }},
      {"Baudrate fast\n", "line 1: Baudrate fast is not a number; default 19200 kept",
       [](const Settings& s) { EXPECT_EQ(s.baudrate, 19200); }},
      {"Baudrate 99999999999999\n", "line 1: Baudrate 99999999999999 is out of range (110..1000000); default 19200 kept",
       [](const Settings& s) { EXPECT_EQ(s.baudrate, 19200); }},
      {"Compass_size 12px\n", "line 1: Compass_size 12px is not a number; default 300 kept",
       [](const Settings& s) { EXPECT_EQ(s.compass_size, 300); }},
      {"Compass_size 300.0\n", "line 1: Compass_size 300.0 is not a number; default 300 kept", nullptr},
      // Made 0-based at load by subtracting one: the smallest int would overflow.
      {"Portnr -2147483648\n", "line 1: Portnr -2147483648 is out of range (0..28); default 0 kept",
       [](const Settings& s) { EXPECT_EQ(s.portnr, 0); }},
      {"Clr.raster zzz\n", "line 1: Clr.raster zzz is not a colour rrggbb; default f0f0f0 kept",
       [](const Settings& s) { EXPECT_EQ(s.clr_raster.red, 0xf0); }},
      {"Clr.raster 1000000\n", "line 1: Clr.raster 1000000 is not a colour rrggbb; default f0f0f0 kept", nullptr},
      {"Eth_PORT 9999999999999999999\n",
       "line 1: Eth_PORT 9999999999999999999 is out of range (1..65535); default 23 kept",
       [](const Settings& s) { EXPECT_EQ(s.eth_port, "23"); }},
      {"Eth_PORT2 70000\n", "line 1: Eth_PORT2 70000 is out of range (1..65535); default \"\" kept",
       [](const Settings& s) { EXPECT_EQ(s.eth_port2, ""); }},
      {"Eth_PORT 23 telnet\n", "line 1: Eth_PORT 23 telnet is not a number; default 23 kept", nullptr},
      // The line of the file: a comment, an empty line and an over-long line before it.
      {"# c\n\n" + std::string(250, '#') + "\nRep_time 1e30\n",
       "line 4: Rep_time 1e30 is out of range (0.1..100); default 1.0 kept", rep_time_default},
      // An earlier line's value stays.
      {"Rep_time 2.5\nRep_time 1e30\nHour_Offset x\n",
       "line 2: Rep_time 1e30 is out of range (0.1..100); value 2.5 kept\n"
       "Err in preferences: line 3: Hour_Offset x is not a number; default 0.00 kept",
       [](const Settings& s) { EXPECT_EQ(s.rep_time, 2.5f); }},
  };
  // Cases are traced by their first 60 characters, which keeps the long-line case readable.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 60));
    RecordingSink sink;
    const Settings s = read_text(c.text, sink);
    std::string diags = sink.diags;
    // The 250-character line first gives its own "Line too long" message with a capital L, so only
    // the part from the first numbered message on is compared.
    if (c.text.size() > 200) diags = diags.substr(diags.find("Err in preferences: line"));
    EXPECT_EQ(diags, "Err in preferences: " + c.message + "\n");
    // Only cases that give a check lambda have their fields checked.
    if (c.check) c.check(s);
  }
}

TEST(PrefTable, EveryDefaultAndEveryBoundIsAccepted) {
  for (const PrefRow& row : pref_table()) {
    // Only ranged rows have bounds to try.
    if (!row.ranged) continue;
    SCOPED_TRACE(std::string(row.name));
    const std::string key(row.name);
    Settings s = defaults();
    RecordingSink sink;
    // A line belongs to this key only if a blank or ':' follows the key, so "Norad_file" does not
    // match "Norad_file1". Reading the default's own written line proves the default lies in its
    // range and survives its format.
    for (const std::string& line : lines_of(format_pref_file(s)))
      if (line.rfind(key, 0) == 0 && (line[key.size()] == ' ' || line[key.size()] == ':'))
        read_pref_text(line + "\n", s, sink);
    if (row.kind == PrefKind::Colour) {
      read_pref_text(key + " 000000\n" + key + " ffffff\n", s, sink);
    } else {
      for (double bound : {row.range.min, row.range.max}) {
        char buf[64];
        // %.17g prints a double with enough digits to read back as the same double, so a bound is
        // tried exactly and not as a nearby rounded value.
        std::snprintf(buf, sizeof buf, "%.17g", bound);
        read_pref_text(key + " " + buf + "\n", s, sink);
      }
    }
    // The default line and both bounds must all be accepted, so the sink stays empty.
    EXPECT_EQ(sink.diags, "");
  }
}

TEST(PrefTable, OverLongLineIsReportedAndItsRestReadAsTheNextLine) {
  // 199 characters of comment, then 51 more that form a line of their own.
  std::string tail = "Rep_time = 2.5";
  // The tail is padded with blanks to 51 characters.
  tail += std::string(51 - tail.size(), ' ');
  std::string head = "#" + std::string(198, 'x');
  std::string line = head + tail;
  // 199 + 51 = 250. The reader takes the first 199 characters as one line, reports it, and reads
  // the remaining 51 as a line of its own, so Rep_time is still set.
  ASSERT_EQ(line.size(), 250u);
  RecordingSink sink;
  Settings s = read_text(line + "\nBaudrate 9600\n", sink);
  EXPECT_EQ(s.rep_time, 2.5f);
  EXPECT_EQ(s.baudrate, 9600);
  // The message quotes the cut line, which here is the comment head alone.
  EXPECT_EQ(sink.diags, "Err in preferences: Line too long: > 199, max=199\n" + head + "\n");
}

TEST(PrefTable, LineLengthLimit) {
  struct Case {
    std::size_t length;  // characters before the newline
    bool reported;
  };
  // 199 characters before the newline is the longest line not reported; 200 is reported.
  for (Case c : {Case{199, false}, Case{200, true}}) {
    SCOPED_TRACE(c.length);
    std::string line = "Observer_Name abc";
    // Only blanks are cut from the 200-character line, so the value "abc" is stored whole in both
    // cases.
    line += std::string(c.length - line.size(), ' ');
    RecordingSink sink;
    Settings s = read_text(line + "\n", sink);
    EXPECT_EQ(!sink.diags.empty(), c.reported);
    EXPECT_EQ(s.observer_name, "abc");
  }
  // A value cut by the limit does not count: it would be stored cut.
  RecordingSink sink;
  // The 300 n's are cut by the limit; a cut value is not stored, so observer_name keeps its empty
  // default.
  Settings s = read_text("Observer_Name " + std::string(300, 'n') + "\n", sink);
  EXPECT_EQ(s.observer_name, "");
  EXPECT_NE(sink.diags.find("Line too long"), std::string::npos);
}

TEST(PrefTable, OverLongValueIsCutWithAMessage) {
  RecordingSink sink;
  Settings s = read_text("Eth_IP 123456789012345678901234\n", sink);
  // Eth_IP holds at most 19 characters: the 24-character value is cut to 19 and reported, and this
  // message has no "Err in preferences" prefix.
  EXPECT_EQ(s.eth_ip, "1234567890123456789");
  EXPECT_EQ(sink.diags,
            "Size problem:\n  123456789012345678901234 (len=24) ->\n"
            "  1234567890123456789 (len=19) (maxlen=19)\n");

  // The rest text is added only within the capacity, without a message.
  RecordingSink sink2;
  Settings s2 = read_text("Eth_IP abc defghijklmnopqrstuvwxyz\n", sink2);
  // "abc " is 4 characters, so only 15 of the following text fit: "defghijklmnopqr" completes the
  // 19, with no message.
  EXPECT_EQ(s2.eth_ip, "abc defghijklmnopqr");
  EXPECT_EQ(sink2.diags, "");
}

TEST(PrefTable, MissingFileIsReportedByStatus) {
  Sandbox box;
  Settings s = defaults();
  RecordingSink sink;
  // A missing file gives status 1 and leaves every field as it was.
  EXPECT_EQ(read_pref_file(box.path("none.ini"), s, sink), 1);
  EXPECT_EQ(format_pref_file(s), format_pref_file(defaults()));
}

// A file that is no preference file (zeros written over it, a picture saved under its
// name): one message, the defaults, the file as it was, and no time spent on its rest.
TEST(PrefTable, FileThatIsNoTextGivesOneMessageAndTheDefaults) {
  Sandbox box;
  std::string binary;
  // The values run from 0 to 250, so the data holds NUL bytes.
  for (int i = 0; i < 65536; ++i) binary.push_back(static_cast<char>((i * 7919 + 13) % 251));
  std::string no_nul;
  // 3000 lines with no key at their start; the valid line at the end does not make the file
  // acceptable, because the reader judges the file by its start.
  for (int i = 0; i < 3000; ++i) no_nul += "\xff\xd8\x01\x7f ;;\x90\n";
  struct Row {
    const char* what;
    std::string text;
    const char* why;
  } rows[] = {
      {"64 KB of binary data", binary, "it holds NUL bytes"},
      {"a NUL in the first line", std::string("Rep_time 2\0\nBaudrate 9600\n", 26), "it holds NUL bytes"},
      {"no key at the start", no_nul + "Rep_time 2\n", "no 'key value' line at its start"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    const std::string path = box.write("bad.ini", r.text);
    Settings s = defaults();
    RecordingSink sink;
    // Status 2 with exactly one message; the defaults stay and the file on disk is left unchanged.
    EXPECT_EQ(read_pref_file(path, s, sink), 2);
    EXPECT_EQ(sink.diags, "Err in preferences: " + path + " is not a preference file (" + r.why +
                              "); nothing of it is used, the defaults stay\n");
    EXPECT_EQ(format_pref_file(s), format_pref_file(defaults()));
    EXPECT_EQ(Sandbox::read(path), r.text);
  }

  // A file of 2 GB of zeros (sparse, so the test costs no disk) is refused at its start.
  const std::string big = box.path("zeros.ini");
  {
    std::FILE* f = std::fopen(big.c_str(), "wb");
    ASSERT_TRUE(f);
    // Seeking to one byte short of 2 GiB and writing one byte makes a file of exactly 2 GiB; the
    // unwritten part reads as zeros.
    ASSERT_EQ(std::fseek(f, 2L * 1024 * 1024 * 1024 - 1, SEEK_SET), 0);
    std::fputc(0, f);
    std::fclose(f);
  }
  Settings s = defaults();
  RecordingSink sink;
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(read_pref_file(big, s, sink), 2);
  // Under two seconds means the reader stops at the start of the file instead of scanning all of
  // it.
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
  EXPECT_EQ(lines_of(sink.diags).size(), 1u);

  // Comments and blank lines alone are an empty preference file, not a damaged one.
  const std::string empty = box.write("empty.ini", "# nothing set yet\n\n   \n");
  RecordingSink quiet;
  // A file of only comments and blank lines gives status 0 and no message.
  EXPECT_EQ(read_pref_file(empty, s, quiet), 0);
  EXPECT_EQ(quiet.diags, "");
}

// Many faulty lines: the first ten messages, then their count; raw bytes of a long line
// are shown escaped.
TEST(PrefTable, MessagesAreCappedAndBytesEscaped) {
  Sandbox box;
  std::string text;
  // 25 faulty lines, then one good line that must still take effect.
  for (int i = 0; i < 25; ++i) text += "Rep_time 1e30\n";
  text += "Baudrate 9600\n";
  const std::string path = box.write("many.ini", text);
  Settings s = defaults();
  RecordingSink sink;
  // Faulty lines do not fail the read: the status is still 0.
  EXPECT_EQ(read_pref_file(path, s, sink), 0);
  EXPECT_EQ(s.baudrate, 9600);
  const auto lines = lines_of(sink.diags);
  ASSERT_EQ(lines.size(), 11u) << sink.diags;
  EXPECT_EQ(lines[0].rfind("Err in preferences: line 1: Rep_time 1e30 ", 0), 0u) << lines[0];
  // 25 messages with ten shown leave 15 counted in the last line.
  EXPECT_EQ(lines[10], "(15 more messages about the preference file not shown)");

  RecordingSink raw;
  read_text("Observer_Name " + std::string(200, '\x1b') + "\n", raw);
  // Raw control bytes of the quoted line are written as \x escapes, so no raw escape byte reaches
  // the sink.
  EXPECT_EQ(raw.diags.find('\x1b'), std::string::npos);
  EXPECT_NE(raw.diags.find("Observer_Name \\x1b\\x1b"), std::string::npos) << raw.diags;
}

// "Rep_time:" looks set and is not: a number key without its value is said; a text key
// without one stays as it was, silently.
TEST(PrefTable, NumberKeyWithoutValueIsSaid) {
  RecordingSink sink;
  const Settings s = read_text("Rep_time:\nMap_size =  \nProg_track:\n", sink);
  EXPECT_EQ(s.rep_time, 1.0f);
  // The message shows the empty value, hence the two blanks after the key.
  EXPECT_NE(sink.diags.find("line 1: Rep_time  has no value; default 1.0 kept"), std::string::npos) << sink.diags;
  EXPECT_NE(sink.diags.find("line 2: Map_size  has no value;"), std::string::npos) << sink.diags;
  // A text key without a value is left as it was, silently.
  EXPECT_EQ(sink.diags.find("Prog_track"), std::string::npos) << sink.diags;
}

// One value can never become two lines: the line after a break would be read as a
// setting of its own (a satellite name "x\nExt_progs y" switching the external
// programs on). Such a value is left out and named; the rest of the file is written.
TEST(PrefTable, ValueWithALineBreakIsLeftOutAndNamed) {
  struct Row {
    const char* what;
    void (*plant)(Settings&);
    std::string refused;
  };
  // plant puts a line break into one value. refused is the name format_pref_file is expected to
  // report for it: the key, or for a satellite entry the key with its escaped name.
  const Row rows[] = {
      {"command with a line feed", [](Settings& s) { s.prog_track = "id\nExt_progs y"; }, "Prog_track"},
      {"text with a carriage return", [](Settings& s) { s.observer_name = "a\rOutput_pos y"; }, "Observer_Name"},
      {"satellite name", [](Settings& s) { s.satellite_entries.push_back({"Satellite", "x\nExt_progs y #", "1 1"}); },
       "Satellite 'x\\x0aExt_progs y #'"},
      {"rest of a satellite entry", [](Settings& s) { s.satellite_entries.push_back({"Satellite", "x", "1 1\nOutput_pos y"}); },
       "Satellite 'x'"},
  };
  for (const Row& r : rows) {
    Settings s = defaults();
    r.plant(s);
    std::vector<std::string> refused;
    // kPrefSeparator is passed explicitly so the third argument can receive the names of the
    // values left out.
    const std::string text = format_pref_file(s, kPrefSeparator, &refused);
    EXPECT_EQ(refused, std::vector<std::string>{r.refused}) << r.what;
    // Every line of the file is one key of the table.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\r'), 0) << r.what;
    for (const std::string& line : lines_of(text))
      EXPECT_NE(find_pref_row(line.substr(0, line.find_first_of(" :"))), nullptr) << r.what << ": " << line;
    RecordingSink sink;
    // Reading the text back turns on neither injected setting, and the value left out stays at its
    // default.
    const Settings back = read_text(text, sink);
    EXPECT_FALSE(back.ext_progs) << r.what;
    EXPECT_FALSE(back.output_pos) << r.what;
    EXPECT_EQ(back.prog_track, "") << r.what;
    EXPECT_TRUE(back.satellite_entries.empty()) << r.what;
  }
  // A value without a break is written as before.
  Settings s = defaults();
  s.prog_track = "rec %n";
  std::vector<std::string> refused;
  // The text holds a space, so it is written quoted, and nothing is reported.
  EXPECT_NE(format_pref_file(s, kPrefSeparator, &refused).find("Prog_track          : \"rec %n\"\n"), std::string::npos);
  EXPECT_TRUE(refused.empty());
}

}  // namespace
}  // namespace tarvex

namespace tarvex {
namespace {

// The bundled sample is in the writer's own form: reading and writing it again
// changes nothing.
TEST(PrefTable, BundledSampleIsInTheWrittenForm) {
  // TARVEX_SOURCE_DIR is the source tree given by the build; the sample is read from there.
  const std::string path = std::string(TARVEX_SOURCE_DIR) + "/data/tarvex.ini";
  const std::string text = test::Sandbox::read(path);
  Settings s;
  build_pref_defaults(s);
  test::RecordingSink sink;
  ASSERT_EQ(read_pref_file(path, s, sink), 0);
  EXPECT_EQ(sink.diags, "");
  // Formatting what was read gives the file back byte for byte, so the sample holds exactly the
  // form the writer produces.
  EXPECT_EQ(format_pref_file(s), text);
  EXPECT_EQ(s.observer.lat, 52.0f);
  EXPECT_EQ(s.observer.lon, 5.0f);
  EXPECT_TRUE(s.kepler_slots[0].use);
  EXPECT_EQ(s.kepler_slots[0].name, "weather.txt");
  // The sun, the moon and the five weather satellites.
  ASSERT_EQ(s.satellite_entries.size(), 7u);
  EXPECT_EQ(s.satellite_entries[0].value, "SUN");
  EXPECT_EQ(s.satellite_entries[1].value, "MOON");
}

}  // namespace
}  // namespace tarvex

namespace tarvex {
namespace {

// The file holds degrees and 1-based ports; these rows, and only these, hold other units
// in the program, and the conversion goes both ways through the row.
TEST(PrefTable, UnitsOfTheFieldsBesideTheFile) {
  struct Case {
    const char* key;
    double file, field;
  };
  // file is the value as written in the file, field the value the program holds. Degrees become
  // radians, the 1-based Portnr becomes 0-based, and elevation thresholds gain a hundredth of a
  // degree on the way in, so 5 becomes deg_to_rad(5.01).
  const Case cases[] = {
      {"Observer_Lon", -180, -kPiD},
      {"Observer_Lat", 45, kPiD / 4},
      {"Elev_detect", 5, deg_to_rad(5.01)},  // thresholds carry a hundredth of a degree
      {"Elev_horizon", -10, deg_to_rad(-9.99)},
      {"Passflip_if_maxelev", 87, deg_to_rad(87.01)},
      {"Passflip_start_elev", 83, deg_to_rad(83.01)},
      {"Portnr", 3, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    const PrefRow* row = find_pref_row(c.key);
    ASSERT_NE(row, nullptr);
    EXPECT_NE(row->unit, PrefUnit::Same);
    EXPECT_NEAR(pref_to_field(*row, c.file), c.field, 1e-12);
    // Only Threshold rows add a margin.
    const double margin = row->unit == PrefUnit::Threshold ? kPrefElevMargin : 0;
    // With true the margin stays in the value written, e.g. 5.01 for Elev_detect; with false it is
    // taken off and 5 comes back.
    EXPECT_NEAR(pref_to_file(*row, c.field, true), c.file + margin, 1e-9);
    EXPECT_NEAR(pref_to_file(*row, c.field, false), c.file, 1e-9);
  }
  int converted = 0;
  for (const PrefRow& row : pref_table()) {
    if (row.unit == PrefUnit::Same) {
      // Rows in the same unit pass any value through unchanged both ways.
      EXPECT_EQ(pref_to_field(row, 12.5), 12.5) << row.name;
      EXPECT_EQ(pref_to_file(row, 12.5, false), 12.5) << row.name;
      continue;
    }
    ++converted;
    EXPECT_TRUE(row.kind == PrefKind::Float || row.kind == PrefKind::Integer) << row.name;
  }
  // Exactly the rows in cases convert, so a new converting row fails this count until it gets a
  // case above.
  EXPECT_EQ(converted, static_cast<int>(std::size(cases)));
}

// The test a port text passes before it is stored, as the reader applies it.
TEST(PrefTable, TextAcceptedAsTheReaderWouldTakeIt) {
  struct Case {
    const char* key;
    const char* text;
    bool accepted;
  };
  // Port texts must be empty or a whole number in 1..65535; a text key without a range takes any
  // text.
  const Case cases[] = {
      {"Eth_PORT", "", true},  // no port chosen
      {"Eth_PORT", "1", true},
      {"Rotctld_PORT", "65535", true},
      {"Rotctld_PORT", "0", false},
      {"Eth_PORT", "65536", false},
      {"Eth_PORT", "23x", false},
      {"Eth_IP", "not a number", true},  // no range: any text
  };
  for (const Case& c : cases) {
    const PrefRow* row = find_pref_row(c.key);
    ASSERT_NE(row, nullptr) << c.key;
    EXPECT_EQ(pref_text_accepted(*row, c.text), c.accepted) << c.key << " '" << c.text << "'";
    // The reader agrees.
    Settings s = defaults();
    RecordingSink sink;
    const std::string before = row->text(s);
    // The text is read in quotes, so even the empty text reaches the row's check.
    read_pref_text(std::string(c.key) + " \"" + c.text + "\"\n", s, sink);
    // The field ends up equal to the text if the text was accepted, or if the field already held
    // that text before the read.
    EXPECT_EQ(row->text(s) == c.text, c.accepted || before == c.text) << c.key << " '" << c.text << "'";
  }
}

}  // namespace
}  // namespace tarvex
