// qwid_demo: one window built the way the application builds its windows, with a
// sample of every control of the GUI layer, and buttons that open the dialogs.
// Run it and look: labels, frames, entries, toggles, radios, LEDs, a control table,
// a scrolled list of rows, a paned text area and coloured status fields.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "qwid/qwid.h"

namespace {

// Shared callback for most demo controls: it prints the id it was given, with "(null)" standing in
// when the id is null. For toggle buttons it refreshes their label. When the "Off/On" control
// fires, it sets the "Link" LED to 0x0F0 if Get_Button reads that control as on, and to 0xF00
// otherwise.
void on_control(GtkWidget* w, char* id) {
  std::printf("callback: %s\n", id ? id : "(null)");
  if (w && GTK_IS_TOGGLE_BUTTON(w)) Update_Togglelabel(w);
  if (id && !std::strcmp(id, "Off/On")) Set_Led(w, "Link", Get_Button(w, "Off/On") ? 0x0F0 : 0xF00);
}

// Picks the dialog by comparing the pressed button's id. Unlike on_control, it calls strcmp on id
// without a check, so every button wired to it must pass a non-null id.
void on_dialog(GtkWidget* w, char* id) {
  if (!std::strcmp(id, "Message...")) {
    Create_Message("Info", "This is a message box.\nIt waits for Close.");
  } else if (!std::strcmp(id, "Choice...")) {
    // Asks a question with three answer buttons, whose text comes from the printf-style format and
    // argument that follow. The number returned is written into the "!status" entry with
    // Set_Entry.
    const int r = Create_Choice("Question", 3, "Yes", "No", "Cancel", "Upload %s now?", "AO-7");
    Set_Entry(w, "!status", "choice: %d", r);
  } else if (!std::strcmp(id, "Progress...")) {
    // Runs 201 steps from 0 to 200 of 200. It stops early if the bar was not created or
    // Update_Progress returns nonzero. Two hundred 5 ms sleeps plus one 3 s sleep at step 100 make
    // about 4 s in all.
    GtkWidget* bar = Create_Progress(w, "Working", TRUE);
    for (int i = 0; bar && i <= 200; i++) {
      if (Update_Progress(bar, i, 200)) break;
      g_usleep(i == 100 ? 3000000 : 5000);  // a pause half-way, long enough to look at it
    }
    // Reached on every path, even when the loop broke early or bar is null.
    Close_Progress(bar);
  } else if (!std::strcmp(id, "Info...")) {
    // Create_Info2 may return null, so text is only added to a window that was made.
    GtkWidget* text = Create_Info2(w, "Notes", 360, 200, nullptr, nullptr, "Monospace 9");
    if (text) Add_Text(text, 0, "%s", "A text window with a Close button.\n");
  }
}

// Kept at file scope so the GLib timeout callback, which only gets the id, can reach the window's
// controls. It is set before gtk_main runs, so no timer can fire while it is still null.
GtkWidget* demo_window = nullptr;

// "--press ID" presses a control after a second, to look at the dialogs it opens.
gboolean press_control(gpointer id) {
  // Presses the control whose id came from the command line. Returning FALSE makes the timeout
  // fire once.
  Set_Button(demo_window, static_cast<const char*>(id), 0);
  return FALSE;
}

// Ends the demo even from inside a modal box's own loop.
gboolean stop_demo(gpointer) { std::exit(0); }

}  // namespace

int main(int argc, char** argv) {
  // Called before gtk_init so the C locale stays in force, and printf-style formats such as
  // "%8.1f" write '.' as the decimal point.
  gtk_disable_setlocale();
  gtk_init(&argc, &argv);
  // The close handler is a capture-less lambda, so it converts to a plain function pointer.
  // Closing the window destroys it and ends gtk_main.
  GtkWidget* wnd = Create_Window(nullptr, -1, -1, "qwid demo", [](GtkWidget* w, gpointer) {
    destroy_window(w);
    gtk_main_quit();
  });

  const char* sats[] = {"ISS (ZARYA)", "AO-7", "SO-50", "NOAA 19"};
  // Pack takes a title and a direction letter, then pairs of a widget and a number, ended by NULL.
  GtkWidget* entries = Pack("Entries", 'v',
                            Create_Entry("Observer", on_control, "%-12s", "Utrecht"), 1,
                            Create_Entry("^Sat. uploaded", nullptr, "%-16s", "ISS (ZARYA)"), 1,
                            Create_Entry("Dist [km]", nullptr, "%8.1f", 1234.5), 1,
                            Create_Entry_compl("Satellite", on_control, sats, 4, "%-14s", ""), 1,
                            NULL);
  GtkWidget* buttons = Pack("Buttons", 'v',
                            Pack(nullptr, 'h', Create_Button("Download", on_control), 2,
                                 Create_Toggle("Disabled/Enabled", on_control, FALSE), 2, NULL), 1,
                            Pack(nullptr, 'h', Create_Check("Auto sel", on_control, TRUE), 2,
                                 Create_Check("^Above", on_control, FALSE), 2, NULL), 1,
                            Pack(nullptr, 'h', Create_Radio("North", TRUE, on_control), 2,
                                 Create_Radio("South", FALSE, on_control), 2, NULL), 1,
                            NULL);
  // SPack is like Pack, but a string follows each widget instead of a number.
  GtkWidget* leds = SPack("Status", "h5", Create_Led("Link", 0xF00), "1", Create_Led("^Rotor", 0x0F0), "1",
                          Create_Led("!bare", 0xFF0), "1", Create_Label("%d sats", 12), "ef5", NULL);
  // A tag-driven variadic list ended by 0, and each tag takes its own arguments. TOGGLE and CHECKI
  // take a label and a state, LED takes a label and a colour, and ENTRY takes a label, a format
  // and a value. The value's type must match the format: 145.8 is a double for "%7.3f" and 42 is
  // an int for "%5d".
  GtkWidget* table = Create_ButtonArray("Control table", on_control, 3,                          //
                                        LABEL, "Mode", TOGGLE, "Off/On", 0, BUTTON, "Reset",      //
                                        CHECK, "Check", CHECKI, "Checked", 1, LED, "Lamp", 0x0F0, //
                                        RADIO, "A", RADIO, "B", RADIO, "C",                       //
                                        ENTRY, "Freq", "%7.3f", 145.8, NBUTTON, "hidden",
                                        ENTRY_NOFUNC, "!ro", "%5d", 42, 0);
  // Twelve rows are added below. Each holds an entry whose id runs "!dwnldkep0" to "!dwnldkep11",
  // well within the 32-byte buffer.
  GtkWidget* rows = SPack("!rows", "vs", NULL);
  for (int i = 0; i < 12; i++) {
    char id[32];
    std::snprintf(id, sizeof id, "%s%d", "!dwnldkep", i);
    Add_Widget(rows, Pack(nullptr, 'h', Create_Label("Element file %d", i), 5, Create_Entry(id, nullptr, "%-24s", "celestrak group"), 1, NULL),
               "!rows", nullptr);
  }
  // The fixed 110-pixel height is shorter than the twelve rows, so the list has to scroll.
  gtk_widget_set_size_request(rows, -1, 110);
  GtkWidget* text = Create_Text("!notes", TRUE, "Monospace 9");
  Add_Text(text, 0, "%s", "Editable text in the lower pane.\nThe upper pane lists rows.\n");
  // The rows go in the upper pane and the editable text in the lower one.
  GtkWidget* panes = SPack("Panes", "vp", Pack(nullptr, 'v', rows, -1, NULL), "", text, "", NULL);

  GtkWidget* status = Create_Entry("!status", nullptr, "%-30s", "ready");
  GtkWidget* good = Create_Entry("!good", nullptr, "%-6s", "OK");
  GtkWidget* bad = Create_Entry("!bad", nullptr, "%-6s", "LOS");
  GtkWidget* dialogs = SPack("Dialogs", "hH2", Create_Button("Message...", on_dialog), "ef1",
                             Create_Button("Choice...", on_dialog), "ef1", Create_Button("Progress...", on_dialog), "ef1",
                             Create_Button("Info...", on_dialog), "ef1", NULL);
  GtkWidget* colours = Create_Button("Coloured", on_control);
  Set_Buttoncolor(colours, 0x8CF);

  GtkWidget* left = Pack(nullptr, 'v', entries, 2, buttons, 2, leds, 2, NULL);
  GtkWidget* right = Pack(nullptr, 'v', table, 2, panes, -2, NULL);
  GtkWidget* content = Pack(nullptr, 'v', Pack(nullptr, 'h', left, 2, right, -2, NULL), -2,
                            dialogs, 2,
                            SPack(nullptr, "h", status, "ef2", good, "2", bad, "2", colours, "E2", NULL), 2,
                            NULL);
  gtk_container_add(GTK_CONTAINER(wnd), content);
  gtk_widget_show_all(wnd);
  // Done after gtk_widget_show_all; both fields are found by their ids through Find_Widget.
  Set_Widgetcolor(Find_Widget(wnd, "!good"), 'B', 0, 255, 0);
  Set_Widgetcolor1(Find_Widget(wnd, "!bad"), 'B', 255, 0, 0);

  demo_window = wnd;
  // Reads options in flag and value pairs. An odd trailing argument and unknown flags are ignored.
  // "--seconds" goes through atoi, so a non-number gives 0 seconds.
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--seconds")) {
      g_timeout_add_seconds(static_cast<guint>(std::atoi(argv[i + 1])), stop_demo, nullptr);
    } else if (!std::strcmp(argv[i], "--press")) {
      // The argv string is passed as is; it stays valid for the whole of gtk_main.
      g_timeout_add(1000, press_control, argv[i + 1]);
    }
  }
  // Returns once the window's close handler calls gtk_main_quit, or never if a "--seconds" timer
  // exits first.
  gtk_main();
  return 0;
}
