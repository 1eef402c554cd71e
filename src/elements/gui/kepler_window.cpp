// "Kepler file", the download runner shared with the main window's "Download", and the
// "Error" window of a refused reply.
#include "elements/gui/kepler_window.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <ctime>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "elements/download.h"
#include "elements/keplerfile.h"
#include "orbit/timeconv.h"
#include "platform/capacity.h"
#include "platform/fs.h"
#include "prefs/pref_load.h"
#include "qwid/qwid.h"
#include "station/element_refresh.h"

namespace tarvex::gui {

namespace {

constexpr const char* kTitle = "Kepler file";
constexpr const char* kRecordKey = "kepler_file_record";
constexpr const char* kRunnerKey = "element_download_runner";
constexpr guint kPollMs = 100;  // how often a running download is looked at
constexpr int kSlots = 4;

// Identifiers of slot i's controls.
constexpr const char* kRadio[kSlots] = {"!dwnldkep0", "!dwnldkep1", "!dwnldkep2", "!dwnldkep3"};
constexpr const char* kLabel[kSlots] = {"Norad0", "Norad1", "Norad2", "Norad3"};
constexpr const char* kEntry[kSlots] = {"!Norad0", "!Norad1", "!Norad2", "!Norad3"};
constexpr const char* kSelect[kSlots] = {"!selectkep0", "!selectkep1", "!selectkep2", "!selectkep3"};

// What "Kepler file" keeps, on the window and freed with it.
struct KeplerFileRecord {
  Run* run = nullptr;
  MainWindowPort* port = nullptr;
  GtkWidget* parent = nullptr;
  int current_slot = 0;
};

KeplerFileRecord* kepler_record(GtkWidget* any) {
  GtkWidget* wnd = any ? Find_Parent_Window(any) : nullptr;
  return wnd ? static_cast<KeplerFileRecord*>(g_object_get_data(G_OBJECT(wnd), kRecordKey)) : nullptr;
}

// The open "Kepler file" of `parent`'s list, or null.
GtkWidget* kepler_file_window(GtkWidget* parent) {
  GtkWidget* wnd = parent ? Find_Window(parent, kTitle) : nullptr;
  return wnd && kepler_record(wnd) ? wnd : nullptr;
}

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
// on to the port's sink.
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
  // From now on nothing is shown: the window list is ending and its sink may be gone.
  void detach() {
    inner_ = &null_sink();
    ref_ = nullptr;
  }

 private:
  UiSink* inner_;
  GtkWidget* ref_;
};

// ---- the download runner ------------------------------------------------------------------

struct DownloadTask {
  std::string name;
  DownloadCommandFn on_command;
  std::function<void(int code)> done;
  bool accept_shrink = false;  // take a reply with far fewer sets than the file
};

// The downloads of one window list, queued and run one at a time. It hangs on the
// list's main window and goes with it.
struct DownloadRunner {
  DownloadRunner(Run& r, MainWindowPort& p, GtkWidget* w) : run(r), port(p), parent(w) {}
  // A download still running when its window goes is stopped (its temporary file goes);
  // the port and its sink may already be gone by then.
  ~DownloadRunner() {
    if (timer) g_source_remove(timer);
    if (sink) sink->detach();
    current.reset();
  }
  DownloadRunner(const DownloadRunner&) = delete;
  DownloadRunner& operator=(const DownloadRunner&) = delete;

  Run& run;
  MainWindowPort& port;
  GtkWidget* parent;
  std::deque<DownloadTask> queue;
  std::unique_ptr<WindowTextSink> sink;
  std::unique_ptr<KeplerDownload> current;
  DownloadTask task;  // the one running
  guint timer = 0;
};

DownloadRunner* runner_of(GtkWidget* parent) {
  return parent ? static_cast<DownloadRunner*>(g_object_get_data(G_OBJECT(parent), kRunnerKey)) : nullptr;
}

void drop_runner(gpointer p) { delete static_cast<DownloadRunner*>(p); }

// `parent` is not null.
DownloadRunner& runner_for(Run& run, MainWindowPort& port, GtkWidget* parent) {
  if (DownloadRunner* r = runner_of(parent)) return *r;
  auto* r = new DownloadRunner(run, port, parent);
  g_object_set_data_full(G_OBJECT(parent), kRunnerKey, r, drop_runner);
  return *r;
}

bool running(const DownloadRunner* r) { return r && (r->current || !r->queue.empty()); }

void set_busy(DownloadRunner& r, bool busy) {
  if (GtkWidget* w = kepler_file_window(r.parent)) Sense_Button(w, "Download", !busy);
  r.port.download_busy(busy);
}

// Ends the running download once it has its result: the buttons come back, then the
// task learns the result (a message box it opens finds the program ready for the next
// download). True when it ended.
bool finish_current(DownloadRunner& r) {
  if (!r.current) return false;
  const int code = r.current->poll();
  if (code == kDownloadRunning) return false;
  r.current.reset();
  DownloadTask task = std::move(r.task);
  r.task = {};
  if (r.queue.empty()) set_busy(r, false);
  if (task.done) task.done(code);
  return true;
}

gboolean poll_download(gpointer);

// Starts queued downloads until one runs (one can end at once, with no downloader for
// instance) or none is left; a running one is looked at on a timer.
void run_next(DownloadRunner& r) {
  while (!r.current && !r.queue.empty()) {
    r.task = std::move(r.queue.front());
    r.queue.pop_front();
    r.sink = std::make_unique<WindowTextSink>(r.port.sink(), r.parent);
    const DownloadRequest req{r.task.name, r.run.settings().element_service, r.run.app().download_tool,
                              r.task.accept_shrink};
    r.current = std::make_unique<KeplerDownload>(req, r.task.on_command, *r.sink);
    finish_current(r);
  }
  if (r.current && !r.timer) r.timer = g_timeout_add(kPollMs, poll_download, &r);
}

gboolean poll_download(gpointer p) {
  auto& r = *static_cast<DownloadRunner*>(p);
  if (finish_current(r)) run_next(r);
  if (r.current) return TRUE;
  r.timer = 0;
  return FALSE;
}

void enqueue(DownloadRunner& r, DownloadTask task) {
  const bool idle = !running(&r);
  r.queue.push_back(std::move(task));
  if (idle) set_busy(r, true);
  if (!r.current) run_next(r);
}

// ---- "Kepler file" -----------------------------------------------------------------------

// A reply with fewer than half the sets of the file is kept aside unless this is on.
constexpr const char* kAcceptShrink = "Accept far fewer sets";

int slot_of(const char* id, const char* const (&ids)[kSlots]) {
  for (int i = 0; i < kSlots; ++i)
    if (std::strcmp(id, ids[i]) == 0) return i;
  return -1;
}

void start_window_download(GtkWidget* w, KeplerFileRecord& rec) {
  int slot = -1;
  for (int i = 0; i < kSlots && slot < 0; ++i)
    if (Get_Button(w, kRadio[i])) slot = i;
  if (slot < 0) {
    Set_Entry1(w, "^Download info", "ERROR: No Keplerfile selected");
    return;
  }
  if (!rec.parent || element_download_running(rec.parent)) return;
  const std::string name = rec.run->settings().kepler_slots[static_cast<std::size_t>(slot)].name;
  Set_Entry1(w, "^Command", "...");
  Set_Entry1(w, "^Download info", "Downloading...");
  GtkWidget* parent = rec.parent;
  DownloadTask task;
  task.name = name;
  task.accept_shrink = Get_Button(w, kAcceptShrink) != 0;
  // The window may have been closed (and opened again) by the time these run.
  task.on_command = [parent](std::string_view command) {
    if (GtkWidget* kw = kepler_file_window(parent)) Set_Entry1(kw, "^Command", std::string(command).c_str());
  };
  task.done = [parent, name](int code) {
    if (GtkWidget* kw = kepler_file_window(parent))
      Set_Entry1(kw, "^Download info", download_result_text(code, name).c_str());
  };
  enqueue(runner_for(*rec.run, *rec.port, parent), std::move(task));
}

void read_selected(GtkWidget* w, KeplerFileRecord& rec) {
  Run& run = *rec.run;
  std::array<bool, kSlots> selected{};
  for (int i = 0; i < kSlots; ++i) {
    const char* text = Get_Entry(w, kEntry[i]);
    auto& slot = run.settings().kepler_slots[static_cast<std::size_t>(i)];
    slot.name = cut_to_capacity(text ? text : "", kPathCap);
    selected[static_cast<std::size_t>(i)] = Get_Button(w, kSelect[i]) != 0;
  }
  AppState& app = run.app();
  read_selected_files(app.kepler_files, run.settings(), selected, app.dirs, element_ages_at(run), rec.port->sink());
  refresh_elements_only(app.kepler_files, app.sats);
  rec.port->elements_changed();
}

void show_edited_file(GtkWidget* w, const KeplerFileRecord& rec, int slot) {
  const char* text = Get_Entry(w, kEntry[slot]);
  const std::string name = text ? text : "";
  const std::string path = resolve_data_file(name, rec.run->app().dirs);
  // An empty name resolves to itself: there is no file to show either.
  if (path.empty() || !is_regular_file(path))
    Set_Entry(w, "^Currently edited Kepler file", "Not found: %s", name.c_str());
  else
    Set_Entry1(w, "^Currently edited Kepler file", path.c_str());
}

void kepler_file_handler(GtkWidget* widget, gpointer data) {
  const char* id = static_cast<const char*>(data);
  GtkWidget* w = widget ? Find_Parent_Window(widget) : nullptr;
  KeplerFileRecord* rec = kepler_record(w);
  if (!id || !rec) return;
  if (std::strcmp(id, "Download") == 0) start_window_download(w, *rec);
  else if (std::strcmp(id, "Read sats from selected file(s)") == 0) read_selected(w, *rec);

  for (int i = 0; i < kSlots; ++i)
    if (Get_Button(w, kRadio[i])) rec->current_slot = i;
  if (const int slot = slot_of(id, kEntry); slot >= 0) {
    show_edited_file(w, *rec, slot);
    rec->current_slot = slot;
  }
  if (const int slot = slot_of(id, kSelect); slot >= 0)
    rec->run->settings().kepler_slots[static_cast<std::size_t>(slot)].use = Get_Button(widget, nullptr) != 0;
}

void kepler_file_destroyed(GtkWidget* w, gpointer) { destroy_window(w); }

void drop_kepler_record(gpointer p) { delete static_cast<KeplerFileRecord*>(p); }

}  // namespace

std::int64_t element_ages_at(const Run& run) {
  TimeRec t = run.app().now;
  return tm_to_unix(t);
}

void element_window_attach(GtkWidget* wnd, GtkWidget* parent) {
  if (!wnd || !parent || !GTK_IS_WINDOW(parent)) return;
  gtk_window_set_transient_for(GTK_WINDOW(wnd), GTK_WINDOW(parent));
  gtk_window_set_destroy_with_parent(GTK_WINDOW(wnd), TRUE);
}

bool element_download_running(GtkWidget* parent) { return running(runner_of(parent)); }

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

GtkWidget* open_kepler_file_window(Run& run, MainWindowPort& port, GtkWidget* parent) {
  if (GtkWidget* open = kepler_file_window(parent)) {
    gtk_window_present(GTK_WINDOW(open));
    return open;
  }
  GtkWidget* wnd = Create_Window(parent, 0, 0, kTitle, kepler_file_destroyed);
  if (!wnd) return Find_Window(parent, kTitle);
  element_window_attach(wnd, parent);
  g_object_set_data_full(G_OBJECT(wnd), kRecordKey, new KeplerFileRecord{&run, &port, parent, 0},
                         drop_kepler_record);
  const auto& sl = run.settings().kepler_slots;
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
  if (element_download_running(parent)) Sense_Button(wnd, "Download", FALSE);
  return wnd;
}

void download_followed_elements(Run& run, MainWindowPort& port, GtkWidget* parent) {
  if (!parent || element_download_running(parent)) return;
  const std::int32_t max_age = run.settings().nor_elem_max_age;
  const std::vector<SlotRefresh> plan = plan_element_refresh(run.app(), run.settings(), element_ages_at(run));
  struct Batch {
    int remaining = 0;
    int replaced = 0;
  };
  auto batch = std::make_shared<Batch>();
  std::vector<DownloadTask> tasks;
  for (const SlotRefresh& p : plan) {
    if (!p.download) {
      port.sink().message_box("Warning", up_to_date_text(*p.age, max_age));
      continue;
    }
    DownloadTask task;
    task.name = p.name;
    Run* r = &run;
    MainWindowPort* po = &port;
    task.done = [r, po, batch, name = p.name, max_age](int code) {
      if (code == kDownloadOk) {
        batch->replaced++;
      } else {
        po->sink().message_box("Error", "Can't download " + name + ".");
        po->show_kepler_age(KeplerAgeView{"ERR download", 6, 0xF00});
      }
      if (--batch->remaining > 0 || batch->replaced == 0) return;
      const std::int32_t age = reload_after_download(r->app(), r->settings(), element_ages_at(*r), po->sink());
      po->elements_changed();
      po->show_kepler_age(kepler_age_view(age, max_age));
    };
    tasks.push_back(std::move(task));
  }
  batch->remaining = static_cast<int>(tasks.size());
  if (tasks.empty()) return;
  DownloadRunner& runner = runner_for(run, port, parent);
  for (DownloadTask& t : tasks) enqueue(runner, std::move(t));
}

}  // namespace tarvex::gui
