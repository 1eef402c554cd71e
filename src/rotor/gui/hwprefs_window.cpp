// The controller's settings window. Its state (the run and port, the reply poll, the row count
// and the remembered names) lives on the window and goes with it; a poll still running
// when the window closes is stopped and gives the link back.
#include "rotor/gui/hwprefs_window.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/serial.h"
#include "platform/strformat.h"
#include "qwid/qwid.h"
#include "rotor/protocol.h"

namespace tarvex::gui {

namespace {

constexpr const char* kTitle = "HW Preferences";
constexpr const char* kStateKey = "hwprefs_state";

struct HwPrefsState {
  Run* run = nullptr;
  MainWindowPort* port = nullptr;
  ReplyPoll poll{kPollPrefs, 0};
  guint timer = 0;
  int rows = 0;       // rows shown
  int left_out = 0;   // settings of the last download beyond the rows shown
  std::vector<std::string> remembered;  // names of the rows checked before a download
  GtkWidget* table = nullptr;           // the box holding the rows
};

void drop_state(gpointer p) {
  auto* st = static_cast<HwPrefsState*>(p);
  if (st->timer) {
    g_source_remove(st->timer);
    if (st->run->polls.owner == st->poll.id) st->run->polls = PollShared{};
  }
  delete st;
}

HwPrefsState* state_of(GtkWidget* any) {
  GtkWidget* wnd = Find_Parent_Window(any);
  return wnd ? static_cast<HwPrefsState*>(g_object_get_data(G_OBJECT(wnd), kStateKey)) : nullptr;
}

std::string row_id(int n, const char* what) { return strprintf("!%d%s", n, what); }

void on_button(GtkWidget* w, gpointer id) { hw_prefs_handler(w, static_cast<const char*>(id)); }

gboolean poll_tick(gpointer wnd) {
  HwPrefsState* st = state_of(static_cast<GtkWidget*>(wnd));
  if (!st) return FALSE;
  const bool more = reply_poll(st->run->link, st->run->polls, st->poll, [&](std::string_view line) {
    if (is_reply_end(line)) return true;
    hw_prefs_add_line(static_cast<GtkWidget*>(wnd), line);
    return false;
  });
  if (!more) st->timer = 0;
  return more;
}

// "Not connected: ..." for the link the settings choose; empty when it is open.
std::string not_connected(const Run& run) {
  if (run.link.link_is_open()) return {};
  switch (run.link.params.link_type) {
    case kLinkSerial:
      return "Not connected: " + std::string(com_port_name(run.link.params.serial_index));
    case kLinkTcp:
      return "Not connected: " + run.settings().eth_ip;
    default:
      return "? Unexpected, no uart, no ethernet?";
  }
}

std::string prefix(GtkWidget* wnd) { return Get_Button(wnd, "Force") ? "!" : ""; }

// The checked rows' names and values, in row order.
std::vector<std::pair<std::string, std::string>> checked_rows(GtkWidget* wnd, const HwPrefsState& st) {
  std::vector<std::pair<std::string, std::string>> out;
  for (int n = 1; n <= st.rows; ++n) {
    if (!Get_Button(wnd, row_id(n, "SEL").c_str())) continue;
    const char* name = Get_Entry(wnd, row_id(n, "WAT").c_str());
    const char* value = Get_Entry(wnd, row_id(n, "VIS").c_str());
    out.emplace_back(name ? name : "", value ? value : "");
  }
  return out;
}

// Sends one "PREF:" or "SAVE:" line and shows what became of it. A line the controller
// could only take cut short is not sent: a cut value would be stored as the setting.
void send_line(GtkWidget* wnd, HwPrefsState& st, const std::string& cmd, bool to_console) {
  UiSink& sink = st.port->sink();
  if (cmd.size() > kHwPrefsLineMax) {
    Set_Entry1(wnd, "!message",
               strprintf("Not sent, longer than %zu: %s", kHwPrefsLineMax, cmd.c_str()).c_str());
    sink.diag(strprintf("HW Preferences: not sent, longer than %zu characters: %s\n", kHwPrefsLineMax,
                          cmd.c_str()));
    return;
  }
  if (to_console) sink.console(cmd + "\n");
  const long r = send_cmd(st.run->link, cmd + "\n");
  Set_Entry1(wnd, "!message", strprintf("%ld: %s", r, cmd.c_str()).c_str());
}

void download(GtkWidget* wnd, HwPrefsState& st) {
  Run& run = *st.run;
  const std::string why = not_connected(run);
  if (!why.empty()) {
    Set_Entry1(wnd, "!message", why.c_str());
    return;
  }
  if (st.timer) return;  // a download is being read
  hw_prefs_clear(wnd);
  if (!start_prefs_request(run.link, st.port->sink())) return;
  st.timer = g_timeout_add(static_cast<guint>(poll_interval_ms(kPollPrefs)), poll_tick, wnd);
}

}  // namespace

void hw_prefs_clear(GtkWidget* wnd) {
  HwPrefsState* st = state_of(wnd);
  if (!st) return;
  st->remembered.clear();
  for (const auto& [name, value] : checked_rows(wnd, *st)) st->remembered.push_back(name);
  // Every row goes, however many the last controller sent.
  GList* kids = gtk_container_get_children(GTK_CONTAINER(st->table));
  for (GList* l = kids; l; l = l->next) gtk_widget_destroy(GTK_WIDGET(l->data));
  g_list_free(kids);
  st->rows = 0;
  st->left_out = 0;
}

void hw_prefs_add_line(GtkWidget* wnd, std::string_view line) {
  HwPrefsState* st = state_of(wnd);
  if (!st) return;
  const std::optional<CtrlPrefRow> row = parse_pref_line(line);
  if (!row) return;
  if (st->rows >= kHwPrefsMaxRows) {
    ++st->left_out;
    Set_Entry1(wnd, "!message",
               strprintf("%d settings not shown (at most %d)", st->left_out, kHwPrefsMaxRows).c_str());
    return;
  }
  const int n = ++st->rows;
  const bool checked = std::find(st->remembered.begin(), st->remembered.end(), row->name) != st->remembered.end();
  GtkWidget* name = Create_Entry(row_id(n, "WAT").c_str(), nullptr, "%-10s", row->name.c_str());
  GtkWidget* value = Create_Entry(row_id(n, "VIS").c_str(), [](GtkWidget*, gpointer) {}, "%-20s", row->value.c_str());
  GtkWidget* sel = Create_Check(row_id(n, "SEL").c_str(), nullptr, checked);
  GtkWidget* line_box = Pack(nullptr, 'h', name, 1, value, -1, sel, 1, NULL);
  gtk_box_pack_start(GTK_BOX(st->table), line_box, FALSE, FALSE, 0);
  // Only the new row: the reply is read while its rows are made, so each must be quick.
  gtk_widget_show_all(line_box);
}

bool hw_prefs_polling(GtkWidget* wnd) {
  HwPrefsState* st = state_of(wnd);
  return st && st->timer != 0;
}

void hw_prefs_handler(GtkWidget* control, const char* id) {
  GtkWidget* wnd = Find_Parent_Window(control);
  HwPrefsState* st = state_of(control);
  if (!wnd || !st || !id) return;
  Run& run = *st->run;
  const Settings& s = run.settings();
  UiSink& sink = st->port->sink();
  if (!st->port->output_enabled()) {
    sink.message_box("Error", "Open connection!\n(main window, click 'Disabled')");
    return;
  }
  if (s.serial && (s.portnr < 0 || s.portnr > 29)) {
    sink.message_box("Error", strprintf("Unexpected port nr.: %d\n(should be >=0, <=29)", s.portnr));
    return;
  }
  run.link.params = link_params_from_settings(s);

  if (std::strcmp(id, "Download settings") == 0) {
    download(wnd, *st);
  } else if (std::strcmp(id, "Upload settings") == 0) {
    const std::string why = not_connected(run);
    if (!why.empty()) {
      Set_Entry1(wnd, "!message", why.c_str());
      return;
    }
    for (const auto& [name, value] : checked_rows(wnd, *st))
      send_line(wnd, *st, prefix(wnd) + "PREF: " + name + "=" + value, false);
    // Show what the controller holds now.
    download(wnd, *st);
  } else if (std::strcmp(id, "Save settings") == 0) {
    for (const auto& [name, value] : checked_rows(wnd, *st)) send_line(wnd, *st, prefix(wnd) + "SAVE: " + name, true);
  }
}

GtkWidget* hw_prefs_window(Run& run, MainWindowPort& port, GtkWidget* parent) {
  if (GtkWidget* open = parent ? Find_Window(parent, kTitle) : nullptr) {
    gtk_window_present(GTK_WINDOW(open));
    return open;
  }
  GtkWidget* wnd = Create_Window(parent, 100, 400, kTitle, nullptr);
  auto* st = new HwPrefsState;
  st->run = &run;
  st->port = &port;
  g_object_set_data_full(G_OBJECT(wnd), kStateKey, st, drop_state);

  GtkWidget* force = Create_Check("Force", nullptr, FALSE);
  gtk_widget_set_tooltip_text(force, "To set active SSID /PSWD/Hostname");
  GtkWidget* top = gtk_table_new(3, 2, FALSE);
  auto put = [&](GtkWidget* w, guint col, guint row) {
    gtk_table_attach(GTK_TABLE(top), w, col, col + 1, row, row + 1, GTK_FILL, GTK_FILL, 2, 2);
  };
  put(Create_Label("To set active SSID/PSWD/Hostname ->"), 0, 0);
  put(force, 1, 0);
  put(Create_Button("Download settings", on_button), 0, 1);
  put(Create_Button("Upload settings", on_button), 1, 1);
  put(Create_Entry("!message", nullptr, "%30s", ""), 0, 2);
  put(Create_Button("Save settings", on_button), 1, 2);
  st->table = gtk_vbox_new(FALSE, 0);
  GtkWidget* scroller = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller), GTK_POLICY_AUTOMATIC, GTK_POLICY_AUTOMATIC);
  gtk_scrolled_window_add_with_viewport(GTK_SCROLLED_WINDOW(scroller), st->table);
  gtk_widget_set_size_request(scroller, 380, 300);
  GtkWidget* rows = SPack("Rotor settings", "v", scroller, "ef1", NULL);
  gtk_container_add(GTK_CONTAINER(wnd), SPack(nullptr, "v", top, "1", rows, "ef1", NULL));
  gtk_widget_show_all(wnd);
  return wnd;
}

}  // namespace tarvex::gui
