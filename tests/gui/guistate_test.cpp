/*
 * Tests that save_guistate writes each control of a window as a line of three quoted fields
 * (window title, control name, value), and that restore_guistate_fromfile sets the controls back
 * from such lines. make_window builds a window with six kinds of control under known names. The
 * tests put a state file in a TempFile, then read it with slurp or restore it into a fresh window.
 * released counts how often the check and toggle callbacks run, which shows which restored values
 * fired them.
 */
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "gui/gui_support.h"
#include "qwid/qwid.h"

namespace {

namespace fs = std::filesystem;

struct TempFile {
  std::string path;
  // mkstemp replaces the XXXXXX in place and creates the file, so the name is taken at once; the
  // descriptor is closed because the tests reopen the file by path.
  TempFile() {
    std::string templ = (fs::temp_directory_path() / "guistate_gui_XXXXXX").string();
    close(mkstemp(templ.data()));
    path = templ;
  }
  ~TempFile() {
    std::remove(path.c_str());
  }
};

std::string slurp(const std::string& path) {
  std::ifstream f(path);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// Shared by every window made here; the test sets it to zero just before the restore it checks.
int released = 0;
void on_release(GtkWidget*, gpointer) { ++released; }

GtkWidget* make_window(const char* title) {
  GtkWidget* wnd = Create_Window(nullptr, 300, 200, title, nullptr);
  GtkWidget* content = SPack(nullptr, "v", Create_Check("X", on_release, FALSE), "1",
                             Create_Toggle("Run/Stop", on_release, FALSE), "1",
                             Create_Entry("Y", nullptr, "%-20s", ""), "1",
                             Create_Scale("Z", "h", nullptr, "%3.1f%3.1f%3.1f", 1.0, 0.0, 10.0), "1",
                             Create_Spin("!S", nullptr, "%3d%d%d", 1, 0, 99), "1",
                             Create_Optionmenu("Mode", nullptr, 0, "FM", "USB", "CW", nullptr), "1", nullptr);
  gtk_container_add(GTK_CONTAINER(wnd), content);
  gtk_widget_show_all(wnd);
  return wnd;
}

TEST(Guistate, SaveAndRestoreRoundTrip) {
  TempFile file;
  // The title holds quotes and a hash, so the lines expected below carry them escaped as #q and #h
  // in the window field, while the entry's own quotes and hash must come back unchanged.
  const char* title = "Sat \"AO-7\" #1";
  {
    GtkWidget* wnd = make_window(title);
    WindowGuard guard(wnd);
    Set_Button(wnd, "X", 1);
    Set_Entry1(wnd, "Y", "abc \"quoted\" #hash");
    Set_Adjust(wnd, "Z", "%f", 2.5);
    Set_Adjust(wnd, "!S", "%d", 42);
    Set_Optionsmenu(wnd, "Mode", 2);
    // The window is destroyed when this block ends, so the restore below goes into a new window
    // with the same title, not into the one that was saved.
    ASSERT_EQ(save_guistate(wnd, wnd, file.path, FALSE), 1);
  }
  const std::string text = slurp(file.path);
  EXPECT_NE(text.find("\"Sat #qAO-7#q #h1\" \"X\" \"1\"\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\"Sat #qAO-7#q #h1\" \"Z\" \"2.500000\"\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\"Sat #qAO-7#q #h1\" \"Mode\" \"2\"\n"), std::string::npos) << text;

  GtkWidget* wnd = make_window(title);
  WindowGuard guard(wnd);
  Set_Button(wnd, "Run/Stop", 0);
  // Reset after the Set_Button above, so only callbacks fired by the restore are counted; the
  // check X goes from 0 to 1 and is expected to be the only one.
  released = 0;
  restore_guistate_fromfile(wnd, file.path);
  EXPECT_EQ(Get_Button(wnd, "X"), 1);
  EXPECT_EQ(released, 1) << "only the check that changed ran its callback";
  EXPECT_STREQ(Get_Entry(wnd, "Y"), "abc \"quoted\" #hash");
  EXPECT_FLOAT_EQ(Get_Adjust(wnd, "Z"), 2.5f);
  EXPECT_FLOAT_EQ(Get_Adjust(wnd, "!S"), 42.0f);
  EXPECT_EQ(Get_Optionsmenu(wnd, "Mode"), 2);
}

TEST(Guistate, OtherWindowsAndUnknownControlsAreIgnored) {
  TempFile file;
  // In order, these lines give another window's title, a control the window lacks, a menu index
  // out of range, a number with leading blanks and a value that is not a number.
  std::ofstream(file.path) << "\"Other\" \"X\" \"1\"\n"
                              "\"State win\" \"Nope\" \"1\"\n"
                              "\"State win\" \"Mode\" \"99\"\n"
                              "\"State win\" \"Z\" \"  7.25\"\n"
                              "\"State win\" \"!S\" \"nan\"\n";
  GtkWidget* wnd = make_window("State win");
  WindowGuard guard(wnd);
  restore_guistate_fromfile(wnd, file.path);
  EXPECT_EQ(Get_Button(wnd, "X"), 0);
  EXPECT_EQ(Get_Optionsmenu(wnd, "Mode"), 0) << "an index the menu does not have changes nothing";
  // Leading blanks before the number are accepted.
  EXPECT_FLOAT_EQ(Get_Adjust(wnd, "Z"), 7.25f);
  // The "nan" line leaves the spin at 1, the value it was created with.
  EXPECT_FLOAT_EQ(Get_Adjust(wnd, "!S"), 1.0f);
}

}  // namespace
