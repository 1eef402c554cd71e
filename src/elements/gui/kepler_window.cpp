// "Kepler file", the download runner shared with the main window's "Download", and the
// "Error" window of a refused reply.
#include "elements/gui/kepler_window.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <ctime>
#include <deque>
#include <memory>
#include <string>

#include "elements/download.h"
#include "elements/keplerfile.h"
#include "platform/capacity.h"
#include "platform/fs.h"
#include "prefs/pref_load.h"
#include "qwid/qwid.h"
#include "station/element_refresh.h"

namespace {

using tarvex::UiSink;

constexpr const char* kTitle = "Kepler file";
constexpr guint kPollMs = 100;  // how often a running download is looked at
constexpr int kSlots = 4;

// Identifiers of slot i's controls.
constexpr const char* kRadio[kSlots] = {"!dwnldkep0", "!dwnldkep1", "!dwnldkep2", "!dwnldkep3"};
constexpr const char* kLabel[kSlots] = {"Norad0", "Norad1", "Norad2", "Norad3"};
constexpr const char* kEntry[kSlots] = {"!Norad0", "!Norad1", "!Norad2", "!Norad3"};
constexpr const char* kSelect[kSlots] = {"!selectkep0", "!selectkep1", "!selectkep2", "!selectkep3"};

// The one "Kepler file" window.
struct KeplerFileWindow {
  GtkWidget* window = nullptr;
  ElementWindowsHost* host = nullptr;
  int current_slot = 0;
};
KeplerFileWindow g_kfw;

// ---- the "Error" window ---------------------------------------------------------------

// Bytes that are no UTF-8 become '?': the text came from outside and the text view
// takes nothing else.
std::string valid_utf8(const char* text) {
  std::string out;
  const char* p = text;
  const char* end = text + std::strlen(text);
  while (p < end) {
    const gchar* bad = nullptr;
    if (g_utf8_validate(p, end - p, &bad)) {
      out.append(p, end);
      break;
    }
    out.append(p, bad);
    out += '?';
    p = bad + 1;
  }
  return out;
}

// A sink that shows text windows as the GTK "Error" window and passes everything else
// on to the host's sink.
class WindowTextSink : public UiSink {
 public:
  WindowTextSink(UiSink& inner, GtkWidget* ref) : inner_(&inner), ref_(ref) {}
  void message_box(std::string_view title, std::string_view text) override { inner_->message_box(title, text); }
  void text_window(std::string_view, std::string_view text) override {
    if (ref_) show_file_head_window(ref_, std::string(text).c_str());
  }
  void message_line(std::string_view line, bool clear) override { inner_->message_line(line, clear); }
  void console(std::string_view text) override { inner_->console(text); }
  void diag(std::string_view text) override { inner_->diag(text); }
  // From now on nothing is shown: the program is ending and its sink may be gone.
  void detach() {
    inner_ = &tarvex::null_sink();
    ref_ = nullptr;
  }

 private:
  UiSink* inner_;
  GtkWidget* ref_;
};

// ---- the download runner ------------------------------------------------------------------

struct DownloadTask {
  ElementWindowsHost* host = nullptr;
  std::string name;
  tarvex::DownloadCommandFn on_command;
  std::function<void(int code)> done;
  bool accept_shrink = false;  // take a reply with far fewer sets than the file
};

struct DownloadRunner {
  std::deque<DownloadTask> queue;
  std::unique_ptr<WindowTextSink> sink;
  std::unique_ptr<tarvex::KeplerDownload> current;
  DownloadTask task;  // the one running
  guint timer = 0;

  // A download still running when the program ends is stopped (its temporary file
  // goes); the host and its sink may already be gone by then.
  ~DownloadRunner() {
    if (sink) sink->detach();
    current.reset();
  }
};
DownloadRunner g_runner;

void set_busy(ElementWindowsHost* host, bool busy) {
  if (g_kfw.window) Sense_Button(g_kfw.window, "Download", !busy);
  if (host && host->download_busy) host->download_busy(busy);
}

// Ends the running download once it has its result: the buttons come back, then the
// task learns the result (a message box it opens finds the program ready for the next
// download). True when it ended.
bool finish_current() {
  if (!g_runner.current) return false;
  const int code = g_runner.current->poll();
  if (code == tarvex::kDownloadRunning) return false;
  g_runner.current.reset();
  DownloadTask task = std::move(g_runner.task);
  g_runner.task = {};
  if (g_runner.queue.empty()) set_busy(task.host, false);
  if (task.done) task.done(code);
  return true;
}

gboolean poll_download(gpointer);

// Starts queued downloads until one runs (one can end at once, with no downloader for
// instance) or none is left; a running one is looked at on a timer.
void run_next() {
  while (!g_runner.current && !g_runner.queue.empty()) {
    g_runner.task = std::move(g_runner.queue.front());
    g_runner.queue.pop_front();
    ElementWindowsHost& host = *g_runner.task.host;
    g_runner.sink = std::make_unique<WindowTextSink>(host.sink, host.parent);
    const tarvex::DownloadRequest req{g_runner.task.name, host.settings.element_service, host.app.download_tool,
                                      g_runner.task.accept_shrink};
    g_runner.current = std::make_unique<tarvex::KeplerDownload>(req, g_runner.task.on_command, *g_runner.sink);
    finish_current();
  }
  if (g_runner.current && !g_runner.timer) g_runner.timer = g_timeout_add(kPollMs, poll_download, nullptr);
}

gboolean poll_download(gpointer) {
  if (finish_current()) run_next();
  if (g_runner.current) return TRUE;
  g_runner.timer = 0;
  return FALSE;
}

void enqueue(DownloadTask task) {
  const bool idle = !g_runner.current && g_runner.queue.empty();
  ElementWindowsHost* host = task.host;
  g_runner.queue.push_back(std::move(task));
  if (idle) set_busy(host, true);
  if (!g_runner.current) run_next();
}

// ---- "Kepler file" -----------------------------------------------------------------------

// A reply with fewer than half the sets of the file is kept aside unless this is on.
constexpr const char* kAcceptShrink = "Accept far fewer sets";

int slot_of(const char* id, const char* const (&ids)[kSlots]) {
  for (int i = 0; i < kSlots; ++i)
    if (std::strcmp(id, ids[i]) == 0) return i;
  return -1;
}

void start_window_download() {
  GtkWidget* w = g_kfw.window;
  int slot = -1;
  for (int i = 0; i < kSlots && slot < 0; ++i)
    if (Get_Button(w, kRadio[i])) slot = i;
  if (slot < 0) {
    Set_Entry1(w, "^Download info", "ERROR: No Keplerfile selected");
    return;
  }
  if (element_download_running()) return;
  const std::string name = g_kfw.host->settings.kepler_slots[static_cast<std::size_t>(slot)].name;
  Set_Entry1(w, "^Command", "...");
  Set_Entry1(w, "^Download info", "Downloading...");
  DownloadTask task;
  task.host = g_kfw.host;
  task.name = name;
  task.accept_shrink = Get_Button(w, kAcceptShrink) != 0;
  task.on_command = [](std::string_view command) {
    if (g_kfw.window) Set_Entry1(g_kfw.window, "^Command", std::string(command).c_str());
  };
  task.done = [name](int code) {
    if (g_kfw.window)
      Set_Entry1(g_kfw.window, "^Download info", tarvex::download_result_text(code, name).c_str());
  };
  enqueue(std::move(task));
}

void read_selected(ElementWindowsHost& host) {
  GtkWidget* w = g_kfw.window;
  std::array<bool, kSlots> selected{};
  for (int i = 0; i < kSlots; ++i) {
    const char* text = Get_Entry(w, kEntry[i]);
    auto& slot = host.settings.kepler_slots[static_cast<std::size_t>(i)];
    slot.name = tarvex::cut_to_capacity(text ? text : "", tarvex::kPathCap);
    selected[static_cast<std::size_t>(i)] = Get_Button(w, kSelect[i]) != 0;
  }
  tarvex::read_selected_files(host.app.kepler_files, host.settings, selected, host.app.dirs, element_host_now(host),
                              host.sink);
  tarvex::refresh_elements_only(host.app.kepler_files, host.app.sats);
  if (host.elements_changed) host.elements_changed();
}

void show_edited_file(int slot) {
  const char* text = Get_Entry(g_kfw.window, kEntry[slot]);
  const std::string name = text ? text : "";
  const std::string path = tarvex::resolve_data_file(name, g_kfw.host->app.dirs);
  // An empty name resolves to itself: there is no file to show either.
  if (path.empty() || !tarvex::is_regular_file(path))
    Set_Entry(g_kfw.window, "^Currently edited Kepler file", "Not found: %s", name.c_str());
  else
    Set_Entry1(g_kfw.window, "^Currently edited Kepler file", path.c_str());
}

void kepler_file_handler(GtkWidget* widget, gpointer data) {
  const char* id = static_cast<const char*>(data);
  if (!id || !g_kfw.window || !g_kfw.host) return;
  ElementWindowsHost& host = *g_kfw.host;
  if (std::strcmp(id, "Download") == 0) start_window_download();
  else if (std::strcmp(id, "Read sats from selected file(s)") == 0) read_selected(host);

  for (int i = 0; i < kSlots; ++i)
    if (Get_Button(g_kfw.window, kRadio[i])) g_kfw.current_slot = i;
  if (const int slot = slot_of(id, kEntry); slot >= 0) {
    show_edited_file(slot);
    g_kfw.current_slot = slot;
  }
  if (const int slot = slot_of(id, kSelect); slot >= 0)
    host.settings.kepler_slots[static_cast<std::size_t>(slot)].use = Get_Button(widget, nullptr) != 0;
}

void kepler_file_destroyed(GtkWidget* w, gpointer) {
  destroy_window(w);
  if (g_kfw.window == w) g_kfw = {};
}

}  // namespace

std::int64_t element_host_now(const ElementWindowsHost& host) {
  return host.now ? host.now() : static_cast<std::int64_t>(std::time(nullptr));
}

void element_window_attach(GtkWidget* wnd, GtkWidget* parent) {
  if (!wnd || !parent || !GTK_IS_WINDOW(parent)) return;
  gtk_window_set_transient_for(GTK_WINDOW(wnd), GTK_WINDOW(parent));
  gtk_window_set_destroy_with_parent(GTK_WINDOW(wnd), TRUE);
}

bool element_download_running() { return g_runner.current || !g_runner.queue.empty(); }

GtkWidget* show_file_head_window(GtkWidget* ref, const char* text) {
  GtkWidget* view = Create_Info2(ref, "Error", 800, 500, nullptr, nullptr, "Monospace 9");
  if (!view) return nullptr;
  if (ref) element_window_attach(gtk_widget_get_toplevel(view), gtk_widget_get_toplevel(ref));
  const std::string t = valid_utf8(text ? text : "");
  // Add_Text takes at most 999 bytes at a time; pieces end on a character boundary.
  constexpr std::size_t kPiece = 900;
  for (std::size_t at = 0; at < t.size();) {
    std::size_t n = std::min(kPiece, t.size() - at);
    while (at + n < t.size() && n > 1 && (static_cast<unsigned char>(t[at + n]) & 0xC0) == 0x80) --n;
    Add_Text(view, 0, "%s", t.substr(at, n).c_str());
    at += n;
  }
  return view;
}

GtkWidget* open_kepler_file_window(ElementWindowsHost& host) {
  if (g_kfw.window) {
    g_kfw.host = &host;
    gtk_window_present(GTK_WINDOW(g_kfw.window));
    return g_kfw.window;
  }
  GtkWidget* wnd = Create_Window(host.parent, 0, 0, kTitle, kepler_file_destroyed);
  if (!wnd) return Find_Window(host.parent, kTitle);
  element_window_attach(wnd, host.parent);
  g_kfw.window = wnd;
  g_kfw.host = &host;
  g_kfw.current_slot = 0;
  const auto& sl = host.settings.kepler_slots;
  GtkWidget* table = Create_ButtonArray(
      nullptr, kepler_file_handler, 4,                                                       //
      LABEL, "Download:", LABEL, nullptr, LABEL, "File", LABEL, "Select",                    //
      RADIOs, kRadio[0], LABEL, kLabel[0], ENTRY, kEntry[0], "%-30s", sl[0].name.c_str(),   //
      CHECKI, kSelect[0], static_cast<int>(sl[0].use),                                       //
      RADIOn, kRadio[1], LABEL, kLabel[1], ENTRY, kEntry[1], "%-30s", sl[1].name.c_str(),   //
      CHECKI, kSelect[1], static_cast<int>(sl[1].use),                                       //
      RADIOn, kRadio[2], LABEL, kLabel[2], ENTRY, kEntry[2], "%-30s", sl[2].name.c_str(),   //
      CHECKI, kSelect[2], static_cast<int>(sl[2].use),                                       //
      RADIOn, kRadio[3], LABEL, kLabel[3], ENTRY, kEntry[3], "%-30s", sl[3].name.c_str(),   //
      CHECKI, kSelect[3], static_cast<int>(sl[3].use),                                       //
      BUTTON, "Download", CHECKI, kAcceptShrink, 0, 0);
  GtkWidget* use = Pack("Select for use", 'v', Create_Button("Read sats from selected file(s)", kepler_file_handler),
                        2, Create_Label("%s", "To save settings: in Preferences click 'Save'."), 2, NULL);
  GtkWidget* info = Pack(nullptr, 'v', Create_Entry("^Command", nullptr, "%30s", ""), 1,
                         Create_Entry("^Download info", nullptr, "%30s", ""), 1,
                         Create_Entry("^Currently edited Kepler file", nullptr, "%-30s", sl[0].path.c_str()), 1, NULL);
  gtk_container_add(GTK_CONTAINER(wnd), Pack(nullptr, 'v', table, 2, use, 2, info, 2, NULL));
  gtk_widget_show_all(wnd);
  if (element_download_running()) Sense_Button(wnd, "Download", FALSE);
  return wnd;
}

void download_followed_elements(ElementWindowsHost& host) {
  if (element_download_running()) return;
  const std::int32_t max_age = host.settings.nor_elem_max_age;
  const std::vector<tarvex::SlotRefresh> plan =
      tarvex::plan_element_refresh(host.app, host.settings, element_host_now(host));
  struct Batch {
    int remaining = 0;
    int replaced = 0;
  };
  auto batch = std::make_shared<Batch>();
  std::vector<DownloadTask> tasks;
  for (const tarvex::SlotRefresh& p : plan) {
    if (!p.download) {
      host.sink.message_box("Warning", tarvex::up_to_date_text(*p.age, max_age));
      continue;
    }
    DownloadTask task;
    task.host = &host;
    task.name = p.name;
    ElementWindowsHost* h = &host;
    task.done = [h, batch, name = p.name, max_age](int code) {
      if (code == tarvex::kDownloadOk) {
        batch->replaced++;
      } else {
        h->sink.message_box("Error", "Can't download " + name + ".");
        if (h->show_kepler_age) h->show_kepler_age(tarvex::KeplerAgeView{"ERR download", 6, 0xF00});
      }
      if (--batch->remaining > 0 || batch->replaced == 0) return;
      const std::int32_t age = tarvex::reload_after_download(h->app, h->settings, element_host_now(*h), h->sink);
      if (h->elements_changed) h->elements_changed();
      if (h->show_kepler_age) h->show_kepler_age(tarvex::kepler_age_view(age, max_age));
    };
    tasks.push_back(std::move(task));
  }
  batch->remaining = static_cast<int>(tasks.size());
  for (DownloadTask& t : tasks) enqueue(std::move(t));
}
