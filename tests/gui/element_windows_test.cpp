// The element windows on a plain parent window, with a recording port where the main
// window will be: "Select satellite" with its two lists, sorting, cap and "Accept"; the
// element editor; "Kepler file" with its slots and a real download; and the main
// window's "Download" of the followed satellite's files, with real curl and wget
// against the loopback element server.
//
// With TARVEX_SHOT_DIR set, each window is also saved there as a PNG to look at.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/window_wiring.h"
#include "elements/download.h"
#include "elements/gui/keped_window.h"
#include "elements/gui/kepler_window.h"
#include "elements/keplerfile.h"
#include "elements/gui/satsel_window.h"
#include "gui/gui_support.h"
#include "orbit/angles.h"
#include "orbit/timeconv.h"
#include "platform/strformat.h"
#include "prefs/pref_load.h"
#include "prefs/pref_table.h"
#include "station/startup.h"
#include "station/station.h"
#include "qwid/qwid.h"
#include "support/element_server.h"
#include "support/recording_port.h"
#include "support/recording_sink.h"
#include "support/sandbox.h"

namespace {

using tarvex::Satellite;
using tarvex::test::CwdGuard;
using tarvex::test::ElementServer;
using tarvex::test::RecordingPort;
using tarvex::test::RecordingSink;
using namespace tarvex::gui;
using tarvex::test::Sandbox;

constexpr std::int64_t kEpoch19 = 1516485852;  // epoch of NOAA 19 in data/weather.txt
constexpr std::int64_t kDay = 86400;

// The bundled file is read from the source tree, so a reply served from it matches the installed
// data.
std::string weather() { return Sandbox::read(TARVEX_SOURCE_DIR "/data/weather.txt"); }

// Builds n sets, each a name line of prefix and index followed by the same two element lines. The
// sets therefore differ only in name: ("SAT", 2) gives "SAT 0" and "SAT 1".
std::string tle_sets(const std::string& prefix, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) {
    s += prefix + " " + std::to_string(i) + "\n";
    s += "1 33591U 09005A   18020.50000000  .00000100  00000-0  80000-4 0  9990\n";
    s += "2 33591  99.1000 100.0000 0014000 100.0000 260.0000 14.12500000 10000\n";
  }
  return s;
}

// Saves the window as TARVEX_SHOT_DIR/<name>.png when that is set.
void screenshot(GtkWidget* wnd, const char* name) {
  const char* dir = std::getenv("TARVEX_SHOT_DIR");
  if (!dir || !wnd || !wnd->window) return;
  // Twenty rounds of flushing with 10 ms sleeps give the window time to paint before it is
  // captured.
  for (int i = 0; i < 20; ++i) {
    gdk_flush();
    gui_flush();
    g_usleep(10000);
  }
  int w = 0, h = 0;
  gdk_drawable_get_size(wnd->window, &w, &h);
  // The pixbuf covers the whole window from its origin and is released after saving; a failed
  // capture saves nothing.
  GdkPixbuf* pb = gdk_pixbuf_get_from_drawable(nullptr, wnd->window, nullptr, 0, 0, 0, 0, w, h);
  if (!pb) return;
  const std::string path = std::string(dir) + "/" + name + ".png";
  gdk_pixbuf_save(pb, path.c_str(), "png", nullptr, NULL);
  g_object_unref(pb);
}

// Reads one column from every row, turning a null cell into an empty string so rows keep their
// positions.
std::vector<std::string> column(GtkWidget* list, int col) {
  std::vector<std::string> out;
  for (int r = 0; r < GTK_CLIST(list)->rows; ++r) {
    gchar* t = nullptr;
    gtk_clist_get_text(GTK_CLIST(list), r, col, &t);
    out.emplace_back(t ? t : "");
  }
  return out;
}

std::string title(GtkWidget* list, int col) {
  const gchar* t = gtk_clist_get_column_title(GTK_CLIST(list), col);
  return t ? t : "";
}

// Clicking the column's title button is what re-sorts the list and moves the sort mark.
void click_title(GtkWidget* list, int col) { gtk_button_clicked(GTK_BUTTON(GTK_CLIST(list)->column[col].button)); }

// The first scrolled window below `w`: the text of a text window.
GtkWidget* first_scrolled(GtkWidget* w) {
  if (GTK_IS_SCROLLED_WINDOW(w)) return w;
  if (!GTK_IS_CONTAINER(w)) return nullptr;
  GList* children = gtk_container_get_children(GTK_CONTAINER(w));
  GtkWidget* found = nullptr;
  for (GList* c = children; c && !found; c = c->next) found = first_scrolled(GTK_WIDGET(c->data));
  g_list_free(children);
  return found;
}

std::string entry(GtkWidget* wnd, const char* id) {
  const char* t = Get_Entry(wnd, id);
  return t ? t : "<none>";
}

// Each case runs on a fresh sandbox, settings, main list and parent window. Slot 0 is enabled and
// slot 1 is not.
class ElementWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    // The clock is set first because load() gives element ages relative to now_.
    set_now(now_);
    port_.pref_file = box_.path("saved.ini");
    // Defaults are built before they are converted to internal units, and the slots and
    // directories are overwritten after both steps.
    tarvex::build_pref_defaults(settings_);
    tarvex::to_internal_units(settings_);
    app_.dirs = {box_.dir(), box_.mkdir("home"), TARVEX_SOURCE_DIR "/data"};
    settings_.kepler_slots[0] = {true, "weather.txt", ""};
    settings_.kepler_slots[1] = {false, "amateur.txt", ""};
    // Slot paths are resolved from the names against app_.dirs, so any change to a name or a
    // directory needs another resolve_slots().
    resolve_slots();
    for (const char* name : {"SUN", "MOON", "FIXED", "NOAA 19", "METOP-B"}) app_.sats.emplace_back().set_name(name);
    // The first three names get the sun, moon and fixed kinds; the last two stay ordinary
    // satellites.
    auto it = app_.sats.begin();
    (it++)->kind = tarvex::SAT_SUN;
    (it++)->kind = tarvex::SAT_MOON;
    it->kind = tarvex::SAT_FIXED;
    // load() is called only after the main list has its names, because it is given that list along
    // with the files.
    load();
    parent_ = Create_Window(nullptr, 0, 0, "tarvex test main", nullptr);
  }
  void TearDown() override {
    // Every window this test opened goes with the parent's list.
    while (GtkWidget* w = Next_window(parent_)) gtk_widget_destroy(w);
    gtk_widget_destroy(parent_);
    gui_flush();
  }

  // Element ages count to the run's tracking time.
  void set_now(std::int64_t t) {
    now_ = t;
    app_.now = tarvex::unix_to_tm(t);
  }
  void resolve_slots() {
    for (auto& slot : settings_.kepler_slots) slot.path = tarvex::resolve_data_file(slot.name, app_.dirs);
  }
  void load() { tarvex::load_element_files(app_.kepler_files, app_.sats, settings_, now_, sink_); }
  // The name must be in the main list, because the result of sat_find is dereferenced directly.
  Satellite& sat(const char* name) { return *tarvex::sat_find(app_.sats, name); }
  // The followed satellite is held by id, not by name or position, so it can survive the list
  // being rebuilt.
  void follow(const char* name) { app_.followed = sat(name).id; }

  // Runs the main loop until the download has ended (at most 60 s).
  bool wait_download() {
    for (int i = 0; i < 6000 && element_download_running(parent_); ++i) {
      gui_flush();
      g_usleep(10000);
    }
    // A last flush runs the handlers queued as the download ended, before running is checked one
    // more time.
    gui_flush();
    return !element_download_running(parent_);
  }

  std::vector<std::string> main_names() const {
    std::vector<std::string> out;
    for (const Satellite& s : app_.sats) out.push_back(s.name);
    return out;
  }

  Sandbox box_;
  RecordingSink sink_;
  // run_ owns the app state and the settings. app_ and settings_ are references into it, so run_
  // must be declared before them.
  tarvex::Run run_;
  tarvex::AppState& app_ = run_.app();
  tarvex::Settings& settings_ = run_.settings();
  // Two days past the set's epoch, which is under the five-day age at which a download is allowed.
  std::int64_t now_ = kEpoch19 + 2 * kDay;
  // port_ records into sink_, so sink_ must be declared first.
  RecordingPort port_{sink_};
  GtkWidget* parent_ = nullptr;
  // These read the port's counters, so a case can check how many notifications the main window
  // would have had.
  const int& elements_changed_ = port_.elements_changes;
  const int& elements_edited_ = port_.element_edits;
  const std::vector<std::string>& ages_ = port_.kepler_ages;
  const std::vector<bool>& busy_ = port_.busy_states;
};

// ---- Select satellite ----------------------------------------------------------------------

TEST_F(ElementWindows, SelectListsTheMainListOnTheRightAndSortsByTheClickedTitle) {
  GtkWidget* wnd = select_sat_window(run_, port_, parent_);
  ASSERT_NE(wnd, nullptr);
  // A second call returns the open window instead of making another.
  EXPECT_EQ(select_sat_window(run_, port_, parent_), wnd) << "one instance";
  GtkWidget* left = Find_Widget(wnd, QWID_DLIST_LEFT);
  GtkWidget* right = Find_Widget(wnd, QWID_DLIST_RIGHT);
  // The right list shows the main list without its sun, moon and fixed entries, and the second
  // column gives each set's reference time.
  EXPECT_EQ(column(right, 0), (std::vector<std::string>{"NOAA 19", "METOP-B"}));
  EXPECT_EQ(column(right, 1)[0], "Day 20 year 18");
  std::vector<std::string> names = column(left, 0);
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end())) << "the left list opens sorted by name";
  EXPECT_EQ(std::count(names.begin(), names.end(), "NOAA 19"), 0);
  // Both main-list satellites are in the first file, so the left list holds every set of that file
  // except those two.
  EXPECT_EQ(names.size() + 2, app_.kepler_files.front().sats.size());
  screenshot(wnd, "select_satellite");

  // The list opens sorted ascending by name, so the first click keeps that order and marks it [v].
  // The second click reverses the order to [^]. A click on another column moves the mark there and
  // clears the old one.
  click_title(left, 0);
  names = column(left, 0);
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  EXPECT_NE(title(left, 0).find("Satellite [v]"), std::string::npos) << title(left, 0);
  click_title(left, 0);
  names = column(left, 0);
  EXPECT_TRUE(std::is_sorted(names.rbegin(), names.rend()));
  EXPECT_NE(title(left, 0).find("Satellite [^]"), std::string::npos);
  EXPECT_EQ(title(left, 0).find("[v]"), std::string::npos) << "the old mark goes";
  click_title(left, 1);
  EXPECT_NE(title(left, 1).find("Ref time [v]"), std::string::npos);
  EXPECT_EQ(title(left, 0).find('['), std::string::npos);
}

TEST_F(ElementWindows, SelectShowsAThousandRowsAndOneMoreRowPerFileBeyond) {
  // With 1500 sets in the first file and 2 in the second, the left list stops at 1000 rows plus
  // one "More..." row for each file: 1000 + 2 = 1002. None of the second file's sets are shown.
  settings_.kepler_slots[0] = {true, box_.write("big.txt", tle_sets("SAT", 1500)), ""};
  settings_.kepler_slots[1] = {true, box_.write("small.txt", tle_sets("SMALL", 2)), ""};
  resolve_slots();
  load();
  GtkWidget* wnd = select_sat_window(run_, port_, parent_);
  ASSERT_NE(wnd, nullptr);
  const std::vector<std::string> left = column(Find_Widget(wnd, QWID_DLIST_LEFT), 0);
  EXPECT_EQ(left.size(), 1002u);
  EXPECT_EQ(std::count(left.begin(), left.end(), "More..."), 2);
  EXPECT_EQ(std::count(left.begin(), left.end(), "SMALL 0"), 0);
  // The right list is empty because no name in these files is in the main list.
  EXPECT_EQ(GTK_CLIST(Find_Widget(wnd, QWID_DLIST_RIGHT))->rows, 0);
}

TEST_F(ElementWindows, AcceptMakesTheRightListTheMainList) {
  follow("NOAA 19");
  // vis is set so the check after Accept shows that the satellite's state is carried over and not
  // reset.
  sat("NOAA 19").vis = 1;
  const tarvex::SatId noaa = app_.followed;
  GtkWidget* wnd = select_sat_window(run_, port_, parent_);
  ASSERT_NE(wnd, nullptr);
  GtkWidget* left = Find_Widget(wnd, QWID_DLIST_LEFT);
  GtkWidget* right = Find_Widget(wnd, QWID_DLIST_RIGHT);
  // METOP-B back to the left, NOAA 18 over to the right, with the buttons.
  gtk_clist_select_row(GTK_CLIST(right), 1, 0);
  Set_Button(wnd, "<== Remove", 0);
  // find_clistitem counts rows from 1, so 1 is subtracted to get the row to select.
  gtk_clist_select_row(GTK_CLIST(left), find_clistitem(left, "NOAA 18") - 1, 0);
  Set_Button(wnd, "Add ==>", 0);
  EXPECT_EQ(column(right, 0), (std::vector<std::string>{"NOAA 19", "NOAA 18"}));
  Set_Button(wnd, "Accept", 0);
  // Accept keeps the three special entries and appends the right list in its shown order.
  EXPECT_EQ(main_names(), (std::vector<std::string>{"SUN", "MOON", "FIXED", "NOAA 19", "NOAA 18"}));
  EXPECT_EQ(elements_changed_, 1);
  EXPECT_EQ(sat("NOAA 19").id, noaa) << "the followed satellite is still found";
  EXPECT_EQ(sat("NOAA 19").vis, 1);
  // The set moved over gets its elements and a computed orbit, so its height is above 800 km.
  EXPECT_GT(sat("NOAA 18").orbit.height, 800000.0f);
  // Save writes to the preference file the port names, which is inside the sandbox.
  Set_Button(wnd, "Save", 0);
  // The selection is saved with the preferences, to where the main window says.
  const std::string saved = Sandbox::read(port_.pref_file);
  EXPECT_NE(saved.find("NOAA 18"), std::string::npos) << saved;

  // An empty right list leaves the sun, the moon and the fixed point.
  while (GTK_CLIST(right)->rows > 0) {
    gtk_clist_select_row(GTK_CLIST(right), 0, 0);
    Set_Button(wnd, "<== Remove", 0);
  }
  Set_Button(wnd, "Accept", 0);
  EXPECT_EQ(main_names(), (std::vector<std::string>{"SUN", "MOON", "FIXED"}));
  // Once the followed satellite is no longer in the main list, no satellite is followed.
  EXPECT_EQ(tarvex::followed_sat(app_), nullptr);
  Set_Button(wnd, "Close", 0);
  gui_flush();
  EXPECT_EQ(Find_Window(parent_, "Select satellite"), nullptr);
}

// With no files loaded, and then with one file that holds no sets, the window is not opened. Each
// case leaves one message box in the sink.
TEST_F(ElementWindows, SelectWithoutElementFilesOnlyWarns) {
  tarvex::file_list_free(app_.kepler_files);
  EXPECT_EQ(select_sat_window(run_, port_, parent_), nullptr);
  settings_.kepler_slots[0].path = box_.write("none.txt", "no sets here\n");
  tarvex::read_keplerfile(app_.kepler_files, settings_.kepler_slots[0].path, now_, sink_);
  ASSERT_EQ(app_.kepler_files.size(), 1u);
  EXPECT_EQ(select_sat_window(run_, port_, parent_), nullptr);
  using Box = std::pair<std::string, std::string>;
  EXPECT_EQ(sink_.boxes, (std::vector<Box>{{"Warning1", "No kepler files loaded."}, {"Warning", "No Kepler-data found.\n"}}));
  EXPECT_EQ(Find_Window(parent_, "Select satellite"), nullptr);
}

// ---- Kepler data -------------------------------------------------------------------------------

TEST_F(ElementWindows, EditorEditsTheFollowedSatelliteLiveAndRestoresIt) {
  // The editor needs a followed satellite; with none it returns null and opens nothing.
  EXPECT_EQ(kepler_editor(run_, port_, parent_), nullptr) << "nothing followed";
  follow("NOAA 19");
  Satellite& s = sat("NOAA 19");
  const Satellite orig = s;
  GtkWidget* wnd = kepler_editor(run_, port_, parent_);
  ASSERT_NE(wnd, nullptr);
  EXPECT_EQ(Get_Adjust(wnd, "^Epoch year"), 118.0f);
  EXPECT_FLOAT_EQ(Get_Adjust(wnd, "^Inclination (deg)"), orig.kepler.incl_deg);
  EXPECT_EQ(entry(wnd, "Sat:"), " NOAA 19");
  // On opening, the height is shown in km with three decimals; after an edit it is shown with %f,
  // as the checks below expect.
  EXPECT_EQ(entry(wnd, "Height"), tarvex::strprintf("%.3f", orig.orbit.height / 1000.0));
  screenshot(wnd, "kepler_data");

  Set_Adjust(wnd, "^Inclination (deg)", "%f", 98.0);
  // An edit changes the main list's satellite at once; the inclination is kept both in degrees and
  // in radians.
  EXPECT_FLOAT_EQ(s.kepler.incl_deg, 98.0f);
  EXPECT_FLOAT_EQ(s.kepler.incl, static_cast<float>(98.0 * 3.14159262 / 180.0));
  EXPECT_EQ(entry(wnd, "Height"), tarvex::strprintf("%f", s.orbit.height / 1000.0));
  Set_Adjust(wnd, "^Mean motion", "%f", 14.0);
  // Changing the mean motion recomputes the orbit, and the Height entry follows the new value.
  EXPECT_GT(s.orbit.height, orig.orbit.height);
  EXPECT_EQ(entry(wnd, "Height"), tarvex::strprintf("%f", s.orbit.height / 1000.0));
  // Each of the two edits notifies the port once.
  EXPECT_EQ(elements_edited_, 2);
  EXPECT_EQ(tarvex::sat_find(app_.kepler_files.front().sats, "NOAA 19")->kepler.incl_deg, orig.kepler.incl_deg)
      << "the file's records are not edited";

  // Set_Button matches the label exactly as the window spells it. The button restores the elements
  // the satellite had when the editor opened and refreshes the adjusters.
  Set_Button(wnd, "Retore keps", 0);
  EXPECT_EQ(s.kepler.incl_deg, orig.kepler.incl_deg);
  EXPECT_EQ(s.kepler.mean_motion, orig.kepler.mean_motion);
  EXPECT_EQ(s.orbit.height, orig.orbit.height);
  EXPECT_FLOAT_EQ(Get_Adjust(wnd, "^Inclination (deg)"), orig.kepler.incl_deg);
  EXPECT_FLOAT_EQ(Get_Adjust(wnd, "^Mean motion"), orig.kepler.mean_motion);
  Set_Button(wnd, "Close", 0);
  gui_flush();
  EXPECT_EQ(Find_Window(parent_, "Kepler data"), nullptr);
}

TEST_F(ElementWindows, EditorShowingASetChangesNothingInIt) {
  // JPSS-1's decay is negative in the bundled file.
  app_.sats.emplace_back().set_name("JPSS-1");
  load();
  follow("NOAA 19");
  GtkWidget* wnd = kepler_editor(run_, port_, parent_);
  ASSERT_NE(wnd, nullptr);
  // The followed satellite is changed while the editor is open; calling the editor again rebinds
  // the same window to it.
  follow("JPSS-1");
  const Satellite before = sat("JPSS-1");
  ASSERT_LT(before.kepler.ndot2, 0.0f);
  EXPECT_EQ(kepler_editor(run_, port_, parent_), wnd) << "the open window takes the new satellite";
  EXPECT_EQ(entry(wnd, "Sat:"), "  JPSS-1");
  EXPECT_FLOAT_EQ(Get_Adjust(wnd, "^Decay"), before.kepler.ndot2);
  // Filling the adjusters from a set must not write back into it: decay and epoch are unchanged,
  // and no edit is counted.
  EXPECT_EQ(sat("JPSS-1").kepler.ndot2, before.kepler.ndot2);
  EXPECT_EQ(sat("JPSS-1").kepler.epoch_day, before.kepler.epoch_day);
  EXPECT_EQ(elements_edited_, 0);
  // An edit now goes to JPSS-1, not to the satellite the window was opened for.
  Set_Adjust(wnd, "^Raan (deg)", "%f", 12.5);
  EXPECT_FLOAT_EQ(sat("JPSS-1").kepler.raan_deg, 12.5f);
  EXPECT_NE(sat("NOAA 19").kepler.raan_deg, 12.5f);
}

// ---- Kepler file -----------------------------------------------------------------------------------

TEST_F(ElementWindows, KeplerFileShowsTheSlotsAndReadsTheSelectedFiles) {
  GtkWidget* wnd = open_kepler_file_window(run_, port_, parent_);
  ASSERT_NE(wnd, nullptr);
  // The window is opened once; a second call returns it.
  EXPECT_EQ(open_kepler_file_window(run_, port_, parent_), wnd);
  EXPECT_EQ(entry(wnd, "!Norad0"), "weather.txt");
  // Slot 2's name comes from the default settings built in SetUp.
  EXPECT_EQ(entry(wnd, "!Norad2"), "geo.txt");
  EXPECT_EQ(Get_Button(wnd, "!selectkep0"), 1);
  EXPECT_EQ(Get_Button(wnd, "!selectkep1"), 0);
  EXPECT_EQ(Get_Button(wnd, "!dwnldkep0"), 1);
  // The edited-file entry shows the full resolved path of the selected slot.
  EXPECT_EQ(entry(wnd, "^Currently edited Kepler file"), settings_.kepler_slots[0].path);
  screenshot(wnd, "kepler_file");

  // A second file with NOAA 19 in slot 1: its name is typed, its slot selected.
  std::string other = tle_sets("X", 1);
  // Replaces the first four characters, "X 0\n", with a name line, so the one set in the file has
  // a name the first file already uses.
  other.replace(0, 4, "NOAA 19\n");
  box_.write("noaa.txt", other);
  // Typing a name resolves it at once against the directories. A name that is not found shows "Not
  // found:" with the name, and a found one shows its path.
  Set_Entry1(wnd, "!Norad1", "nofile.txt");
  EXPECT_EQ(entry(wnd, "^Currently edited Kepler file"), "Not found: nofile.txt");
  Set_Entry1(wnd, "!Norad1", "noaa.txt");
  EXPECT_EQ(entry(wnd, "^Currently edited Kepler file"), box_.dir() + "/noaa.txt");
  Set_Button(wnd, "!selectkep1", 1);
  EXPECT_TRUE(settings_.kepler_slots[1].use);
  // Reading stores the typed name in the slot, loads both enabled files and notifies the port
  // once.
  Set_Button(wnd, "Read sats from selected file(s)", 0);
  EXPECT_EQ(settings_.kepler_slots[1].name, "noaa.txt");
  ASSERT_EQ(app_.kepler_files.size(), 2u);
  EXPECT_NE(tarvex::sat_find(app_.kepler_files.back().sats, "NOAA 19t"), nullptr) << "duplicate names are marked";
  EXPECT_EQ(elements_changed_, 1);
  // The main list's NOAA 19 keeps the first file's set (the marked one has another name).
  EXPECT_EQ(sat("NOAA 19").kepler.incl_deg,
            tarvex::sat_find(app_.kepler_files.front().sats, "NOAA 19")->kepler.incl_deg);

}

// A download tool and the start its shown command must have.
struct DownloaderCase {
  int tool;
  const char* command_start;
};

class KeplerFileDownload : public ElementWindows, public ::testing::WithParamInterface<DownloaderCase> {};

TEST_P(KeplerFileDownload, ReplacesTheFileOrShowsTheStartOfTheRefusedReply) {
  ElementServer server;
  // Downloads are written to the current directory, so the case moves into the sandbox first.
  CwdGuard cwd(box_.dir());
  settings_.element_service = server.address();
  app_.download_tool = GetParam().tool;
  // An old file is written first, so the check can tell it was replaced.
  box_.write("weather.txt", "old file\n");
  std::string fresh = weather();
  server.serve("weather", "TLE", fresh);

  GtkWidget* wnd = open_kepler_file_window(run_, port_, parent_);
  ASSERT_NE(wnd, nullptr);
  Set_Button(wnd, "Download", 0);
  // The button is made insensitive while a download runs and becomes sensitive again when it ends.
  EXPECT_FALSE(GTK_WIDGET_SENSITIVE(Find_Widget(wnd, "Download"))) << "one download at a time";
  EXPECT_EQ(entry(wnd, "^Download info"), "Downloading...");
  // rfind with a start position of 0 matches only at the start, so this checks that the command
  // begins with the tool's prefix.
  EXPECT_EQ(entry(wnd, "^Command").rfind(GetParam().command_start, 0), 0u) << entry(wnd, "^Command");
  ASSERT_TRUE(wait_download());
  EXPECT_EQ(entry(wnd, "^Download info"), "Download weather.txt OK");
  EXPECT_TRUE(GTK_WIDGET_SENSITIVE(Find_Widget(wnd, "Download")));
  EXPECT_EQ(Sandbox::read(box_.path("weather.txt")), fresh);
  // This window's download only replaces the file and does not read the sets in.
  EXPECT_EQ(elements_changed_, 0) << "the window's download reads nothing in";

  // An error page instead: the file stays, the start of the page is shown.
  server.serve("page", "TLE", "<html><body>\n<h1>Service unavailable</h1>\n</body></html>\n");
  settings_.kepler_slots[0].name = "page.txt";
  box_.write("page.txt", "old file\n");
  Set_Button(wnd, "Download", 0);
  ASSERT_TRUE(wait_download());
  // An HTML page holds no sets, so the download counts as empty: the old file stays and an Error
  // window shows the reply.
  EXPECT_EQ(entry(wnd, "^Download info"), "Download of page.txt empty!");
  EXPECT_EQ(Sandbox::read(box_.path("page.txt")), "old file\n");
  GtkWidget* error = Find_Window(parent_, "Error");
  ASSERT_NE(error, nullptr);
  const std::string head = Get_Text(first_scrolled(error));
  EXPECT_EQ(head, "<html><body>\n<h1>Service unavailable</h1>\n</body></html>\n");
  // The error window is saved only in the curl run, so the two runs do not write the same picture.
  if (GetParam().tool == tarvex::DL_CURL) screenshot(error, "file_head_error");

  // A reply with far fewer sets than the file: kept aside unless the window's choice
  // takes it.
  const std::string one = fresh.substr(0, fresh.find("\n", fresh.find("\n2 ") + 1) + 1);  // the first set
  server.serve("few", "TLE", one);
  settings_.kepler_slots[0].name = "few.txt";
  // The local file holds every set twice, so a one-set reply holds far fewer sets than it.
  box_.write("few.txt", fresh + fresh);
  Set_Button(wnd, "Download", 0);
  ASSERT_TRUE(wait_download());
  EXPECT_EQ(entry(wnd, "^Download info"), "Download of few.txt holds far fewer sets; old file kept");
  EXPECT_EQ(Sandbox::read(box_.path("few.txt")), fresh + fresh);
  // A reply with far fewer sets is kept beside the file with ".new" added, and the file itself is
  // left as it was.
  EXPECT_EQ(Sandbox::read(box_.path("few.txt.new")), one);
  // With this toggle on, the next download replaces the file even though it holds far fewer sets.
  Set_Button(wnd, "Accept far fewer sets", 1);
  Set_Button(wnd, "Download", 0);
  ASSERT_TRUE(wait_download());
  EXPECT_EQ(entry(wnd, "^Download info"), "Download few.txt OK");
  EXPECT_EQ(Sandbox::read(box_.path("few.txt")), one);
}

// The third argument names each case after its tool, so results read curl and wget.
INSTANTIATE_TEST_SUITE_P(Downloaders, KeplerFileDownload,
                         ::testing::Values(DownloaderCase{tarvex::DL_CURL, "curl -s -o "},
                                           DownloaderCase{tarvex::DL_WGET, "wget -q --tries=3 --timeout=10 -O "}),
                         [](const auto& info) { return info.param.tool == tarvex::DL_CURL ? "curl" : "wget"; });

// ---- the main window's "Download" --------------------------------------------------------------

TEST_F(ElementWindows, DownloadOfYoungElementsOnlyWarns) {
  follow("NOAA 19");
  download_followed_elements(run_, port_, parent_);
  EXPECT_FALSE(element_download_running(parent_));
  ASSERT_EQ(sink_.boxes.size(), 1u);
  // Elements two days old are under the five-day age, so only a warning appears and the busy state
  // is never set.
  EXPECT_EQ(sink_.boxes[0], (std::pair<std::string, std::string>{"Warning", "Up to date: age= 2 < 5 days."}));
  EXPECT_TRUE(busy_.empty());
}

TEST_F(ElementWindows, DownloadOfOldElementsReloadsAndKeepsTheFollowedSatellite) {
  ElementServer server;
  CwdGuard cwd(box_.dir());
  settings_.element_service = server.address();
  // probe_downloader picks the tool this case runs with.
  app_.download_tool = tarvex::probe_downloader();
  follow("NOAA 19");
  const tarvex::SatId noaa = app_.followed;
  // Forty days past the epoch is well over the five-day age, so this download goes ahead.
  set_now(kEpoch19 + 40 * kDay);
  // The service has NOAA 19 with another inclination; the old file is in the program
  // directory, the new one lands in the current directory.
  std::string fresh = weather();
  // The followed satellite's second line gets inclination 98.0000 in the served copy, which marks
  // that the reload took the downloaded set.
  fresh.replace(fresh.find("2 33591  99.1238"), 16, "2 33591  98.0000");
  server.serve("weather", "TLE", fresh);

  download_followed_elements(run_, port_, parent_);
  EXPECT_TRUE(element_download_running(parent_));
  // Busy is set when the download starts and cleared when it ends, one change each.
  EXPECT_EQ(busy_, std::vector<bool>{true});
  ASSERT_TRUE(wait_download());
  EXPECT_EQ(busy_, (std::vector<bool>{true, false}));
  EXPECT_TRUE(sink_.boxes.empty()) << sink_.boxes.front().second;
  // After the download, slot 0 points at the new file in the current directory, not at the bundled
  // one.
  EXPECT_EQ(settings_.kepler_slots[0].path, box_.dir() + "/weather.txt");
  EXPECT_EQ(app_.followed, noaa);
  ASSERT_NE(tarvex::followed_sat(app_), nullptr);
  EXPECT_FLOAT_EQ(tarvex::followed_sat(app_)->kepler.incl_deg, 98.0f);
  EXPECT_EQ(elements_changed_, 1);
  ASSERT_EQ(ages_.size(), 1u);
  // The age text is made by kepler_age_view from the age of the reloaded file's first set, with
  // the same five-day limit.
  EXPECT_EQ(ages_[0], tarvex::kepler_age_view(app_.kepler_files.front().sats.front().orbit.age_days, 5).text);

  // A service that cannot be reached: "Error" and "ERR download", nothing reloaded.
  settings_.element_service = tarvex::test::refused_address();
  download_followed_elements(run_, port_, parent_);
  ASSERT_TRUE(wait_download());
  ASSERT_EQ(sink_.boxes.size(), 1u);
  EXPECT_EQ(sink_.boxes[0], (std::pair<std::string, std::string>{"Error", "Can't download weather.txt."}));
  EXPECT_EQ(ages_.back(), "ERR download");
  // A failed download reads nothing in: the change count stays at 1 and the file keeps the
  // previous download.
  EXPECT_EQ(elements_changed_, 1);
  EXPECT_EQ(Sandbox::read(box_.path("weather.txt")), fresh);
}

// ---- from the main window ---------------------------------------------------------------------

TEST(ElementWindowsInMainWindow, MenuEntriesAndButtonsOpenTheWindows) {
  using namespace tarvex;
  Sandbox box;
  tarvex::Run run;
  Station& st = run.station;
  std::vector<std::string> boxes;
  {
    // The station is loaded from the bundled data with that directory as the current one; the
    // guard's scope ends before the window is built.
    CwdGuard data(TARVEX_SOURCE_DIR "/data");
    StationFiles files;
    files.program = std::string(TARVEX_SOURCE_DIR) + "/data/tarvex";
    files.ini = std::string(TARVEX_SOURCE_DIR) + "/data/tarvex.ini";
    // An empty string from load_station means the load succeeded.
    ASSERT_EQ(load_station(files, kEpoch19 + 40 * kDay, st, null_sink()), "");
    research_map_path(st.app, st.settings);
  }
  st.app.pixels_per_degree = clamp_map_size(st.settings.map_size);
  st.settings.wnd_autoplace = false;
  // A download lands in the current directory: a sandbox, and a service that refuses.
  CwdGuard cwd(box.dir());
  st.settings.element_service = test::refused_address();
  st.app.download_tool = probe_downloader();
  gui::MainWindowOptions options;
  // Message boxes are recorded as "title: text" instead of being shown.
  options.message_box = [&](std::string_view title, std::string_view text) {
    boxes.push_back(std::string(title) + ": " + std::string(text));
  };
  gui::MainWindowPtr mw(gui::main_window_create(run, options));
  // wire_windows connects the main window's menu entries and buttons to the element windows.
  gui::wire_windows(*mw, run);
  GtkWidget* wnd = gui::main_window_widget(*mw);
  // Finds the menu entry or button by id, requires it to be sensitive, activates it and runs the
  // pending events. A failed ASSERT inside the lambda ends only the lambda, not the test.
  auto choose = [wnd](const char* item) {
    GtkWidget* w = Find_Widget(wnd, item);
    ASSERT_NE(w, nullptr) << item;
    ASSERT_TRUE(GTK_WIDGET_SENSITIVE(w)) << item;
    if (GTK_IS_MENU_ITEM(w)) gtk_menu_item_activate(GTK_MENU_ITEM(w));
    else gtk_button_clicked(GTK_BUTTON(w));
    gui_flush();
  };

  choose("Edit/Select sat...");
  GtkWidget* select = Find_Window(wnd, "Select satellite");
  ASSERT_NE(select, nullptr);
  GtkWidget* right = Find_Widget(select, QWID_DLIST_RIGHT);
  std::vector<std::string> chosen = column(right, 0);
  // The list is sorted before the comparison, so the check does not depend on the order of the
  // right list.
  std::sort(chosen.begin(), chosen.end());
  EXPECT_EQ(chosen, (std::vector<std::string>{"METEOR-M 2", "METOP-B", "NOAA 15", "NOAA 18", "NOAA 19"}));
  // NOAA 15 goes; "Accept" rebuilds the main window's rows without it.
  gtk_clist_select_row(GTK_CLIST(right), find_clistitem(right, "NOAA 15") - 1, 0);
  Set_Button(select, "<== Remove", 0);
  // Removing a row does not change the main window; only Accept rebuilds its rows.
  ASSERT_NE(Find_Widget(wnd, "NOAA 15"), nullptr);
  Set_Button(select, "Accept", 0);
  gui_flush();
  EXPECT_EQ(Find_Widget(wnd, "NOAA 15"), nullptr);
  EXPECT_NE(Find_Widget(wnd, "NOAA 18"), nullptr);
  choose("Select sat");
  // The toolbar button reaches the same window as the menu entry and raises it.
  EXPECT_EQ(Find_Window(wnd, "Select satellite"), select) << "raised, not opened twice";

  choose("File/Keplerfile...");
  EXPECT_NE(Find_Window(wnd, "Kepler file"), nullptr);
  ASSERT_NE(followed_sat(st.app), nullptr);
  EXPECT_EQ(followed_sat(st.app)->name, "NOAA 19");
  choose("Edit kepler");
  GtkWidget* editor = Find_Window(wnd, "Kepler data");
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(entry(editor, "Sat:"), " NOAA 19");
  // The editor is closed here so that the menu entry below has to open it again.
  Set_Button(editor, "Close", 0);
  gui_flush();
  choose("Edit/Show Kepler...");
  EXPECT_NE(Find_Window(wnd, "Kepler data"), nullptr);

  // The bundled elements are 40 days old: "Download" fetches, the service refuses.
  choose("Download");
  EXPECT_FALSE(GTK_WIDGET_SENSITIVE(Find_Widget(wnd, "Download")));
  // Waits up to 30 s, in 10 ms steps, for the refused download to end.
  for (int i = 0; i < 3000 && element_download_running(wnd); ++i) {
    gui_flush();
    g_usleep(10000);
  }
  gui_flush();
  EXPECT_TRUE(GTK_WIDGET_SENSITIVE(Find_Widget(wnd, "Download")));
  EXPECT_EQ(boxes, std::vector<std::string>{"Error: Can't download weather.txt."});
  // The main window's age entry shows "ERR download" after the failure.
  EXPECT_EQ(entry(wnd, "Kepler age"), "ERR download");

  int closed = 0;
  // Counts the destroy of the selection window, so the reset below can be checked to take it along
  // with the main window.
  g_signal_connect(select, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer n) { ++*static_cast<int*>(n); }), &closed);
  mw.reset();
  gui_flush();
  EXPECT_EQ(closed, 1) << "the windows go with the main window";
}

}  // namespace
