// tarvex-cli download: refreshes element files from the element service without a
// window, through the same download as the element-file window; meant for a station's
// cron job, so its exit status says whether every file was replaced.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "elements/download.h"
#include "platform/fs.h"
#include "prefs/pref_load.h"
#include "prefs/pref_table.h"
#include "station/stdio_sink.h"

namespace tarvex::cli {
namespace {

constexpr const char* kUsage =
    "usage: tarvex-cli download [--accept-shrink] [--slot N | NAME]...\n"
    "  Fetches element files from the element service (\"Element_service\" in the\n"
    "  preference file) with curl or wget and puts each in place of the file of that\n"
    "  name, as the element-file window does: a plain name is a file in the current\n"
    "  directory, a name with a directory part (\"../x.txt\", \"/srv/el/x.txt\") the\n"
    "  file there. The group is the file's name up to its first \".\", the format\n"
    "  what follows (txt: TLE, xml: XML).\n"
    "  A reply replaces the file only when it is a whole element file of the format\n"
    "  the name asks for (XML for a name with \".xml\", two-line text otherwise), with\n"
    "  at least one element set and nothing else in it, after an HTTP success status.\n"
    "  A reply with fewer than half the sets of the file is kept beside it as\n"
    "  NAME.new, the file stays and the exit status is 1.\n"
    "  --slot N         the file of element-file slot N (0-3) of the preference file\n"
    "  NAME             a file name, such as weather.txt or amateur.xml\n"
    "  --accept-shrink  take a reply with far fewer sets than the file it replaces\n"
    "  Without a slot or name: every slot in use. One line per file with the result;\n"
    "  exit status 0 only when every file was replaced.\n";

// Accepts exactly one character from '0' to '3' and turns it into a number by subtracting '0', so
// "2" gives 2. "10", "-1", "4" and an empty value all throw a UsageError.
int slot_number(const std::string& text) {
  if (text.size() != 1 || text[0] < '0' || text[0] > '3')
    throw UsageError{"bad value '" + text + "' for --slot (a slot from 0 to 3)"};
  return text[0] - '0';
}

// The slot index comes from slot_number, so it is 0 to 3. A slot named on the command line is
// fetched even when its use flag is off; only an empty name is refused.
std::string slot_name(const Settings& s, int slot) {
  const std::string& name = s.kepler_slots[static_cast<std::size_t>(slot)].name;
  if (name.empty()) throw UsageError{"slot " + std::to_string(slot) + " names no file"};
  return name;
}

// Fills in the built-in defaults first, then lets the preference file override them. The file is
// the --ini path when one was given, otherwise the first one found in the program's search
// directories. --elements is refused because this command reads no element files.
Settings station_settings() {
  const GlobalOptions& g = globals();
  if (!g.elements.empty()) throw UsageError{"download reads no element files: --elements does not apply"};
  // An --ini path that is not a regular file is refused before anything is read, rather than
  // silently running on defaults.
  if (!g.ini.empty() && !is_regular_file(g.ini)) throw UsageError{"no preference file '" + g.ini + "'"};
  const SearchDirs dirs = determine_search_dirs(g.program);
  Settings s;
  build_pref_defaults(s);
  read_preferences(g.ini.empty() ? find_in_dirs(kPrefFileName, dirs.in_order()) : g.ini, dirs, s,
                   stderr_sink());
  return s;
}

// Reads every argument first, then loads the preferences and fetches each file in turn. It returns
// kExitOk only when every download reports kDownloadOk.
int cmd_download(int argc, char** argv) {
  // Slots and names are fetched in the order given, so they are read here in one pass.
  struct Item {
    int slot = -1;
    std::string name;
  };
  std::vector<Item> items;
  bool accept_shrink = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Help returns at the point where it is met, so an earlier bad argument still throws. For
    // example, "--slot 9 --help" is a usage error.
    if (arg == "-h" || arg == "--help") {
      std::fputs(kUsage, stdout);
      return kExitOk;
    }
    if (arg == "--accept-shrink") {
      accept_shrink = true;
    } else if (arg == "--slot") {
      if (i + 1 >= argc) throw UsageError{"option '--slot' needs a value"};
      items.push_back({slot_number(argv[++i]), {}});
    } else if (arg.rfind("--slot=", 0) == 0) {
      items.push_back({slot_number(arg.substr(7)), {}});
    } else if (arg.size() > 1 && arg[0] == '-') {
      throw UsageError{"unknown option '" + arg + "'"};
    } else {
      if (arg.empty()) throw UsageError{"empty file name"};
      items.push_back({-1, arg});
    }
  }

  // Preferences are loaded only after every argument has parsed, so usage errors are reported
  // without touching the preference file.
  const Settings s = station_settings();
  std::vector<std::string> names;
  // Explicit items keep their order and are not de-duplicated, so naming a file twice fetches it
  // twice.
  for (const Item& it : items) names.push_back(it.slot >= 0 ? slot_name(s, it.slot) : it.name);
  // Only when nothing was named: every slot with its use flag set and a non-empty name is fetched,
  // in slot order. A name shared by two slots is fetched once.
  if (items.empty()) {
    // Every slot in use, a name shared by two slots once, as the files are read.
    for (const KeplerFileSlot& slot : s.kepler_slots) {
      if (!slot.use || slot.name.empty()) continue;
      bool seen = false;
      for (const std::string& n : names) seen = seen || n == slot.name;
      if (!seen) names.push_back(slot.name);
    }
    if (names.empty()) throw UsageError{"no element-file slot is in use: name a file or a --slot"};
  }

  // The downloader tool is probed once and reused for every file.
  const int tool = probe_downloader();
  bool all_ok = true;
  for (const std::string& name : names) {
    // Each file is fetched independently; a failure is recorded and the loop goes on to the next
    // name.
    const int code = download_keplerfile({name, s.element_service, tool, accept_shrink}, nullptr, stderr_sink());
    std::printf("%s\n", download_result_text(code, name).c_str());
    // The line is flushed at once, so a pipe or a cron log sees each result as soon as it is
    // known.
    std::fflush(stdout);
    // Once any file fails, all_ok stays false for the rest of the run.
    all_ok = all_ok && code == kDownloadOk;
  }
  return all_ok ? kExitOk : kExitFailure;
}

const Registration kRegistration{{"download", "fetch element files from the element service", cmd_download}};

}  // namespace
}  // namespace tarvex::cli
