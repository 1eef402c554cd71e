// Records and file of the GUI state file; see guistate_file.h for the format and its
// escapes. The file is outside input: lines and the record count are bounded, and a
// line that does not parse is skipped.
#include "raster/guistate_file.h"

#include <array>
#include <cstdarg>
#include <iterator>
#include <memory>
#include <set>

#include "platform/fs.h"

namespace tarvex {
namespace {

constexpr char kEscape = '#';

void append_escaped(std::string& out, const std::string& text, bool identifier) {
  for (const char c : text) {
    switch (c) {
      case '"': out += "#q"; break;
      case '#': out += "#h"; break;
      case '\n': out += identifier ? "\\n" : "#n"; break;
      default: out.push_back(c);
    }
  }
}

std::string record_line(const GUISTATE& g) {
  std::string line = "\"";
  append_escaped(line, g.window.value_or(""), false);
  line += "\" \"";
  append_escaped(line, g.button.value_or(""), true);
  line += "\" \"";
  append_escaped(line, g.state.value_or(""), false);
  line += "\"\n";
  return line;
}

// Splits one line into its three quoted fields. A "#" outside a field, or one inside
// a field that is no escape, starts the comment: the line ends there, and a third
// field cut short by it keeps what was read.
std::optional<std::array<std::string, 3>> parse_line(const std::string& line) {
  std::array<std::string, 3> fields;
  const std::size_t len = line.size();
  std::size_t i = 0;
  for (int n = 0; n < 3; ++n) {
    while (i < len && line[i] != '"') {
      if (line[i] == kEscape) return std::nullopt;
      ++i;
    }
    if (i == len) return std::nullopt;
    ++i;
    std::string& f = fields[n];
    bool closed = false;
    while (i < len) {
      const char c = line[i];
      if (c == '"') {
        ++i;
        closed = true;
        break;
      }
      if (c == kEscape) {
        const char e = i + 1 < len ? line[i + 1] : '\0';
        if (e == 'q' || e == 'h' || e == 'n') {
          f.push_back(e == 'q' ? '"' : e == 'h' ? '#' : '\n');
          i += 2;
          continue;
        }
        break;  // comment
      }
      f.push_back(c);
      ++i;
    }
    if (!closed && n < 2) return std::nullopt;
    if (!closed) break;
  }
  // The identifier's line break, written as backslash-n.
  const std::size_t bs = fields[1].find("\\n");
  if (bs != std::string::npos) fields[1].replace(bs, 2, "\n");
  return fields;
}

// Reads one line of at most `max` bytes into `line` (newline dropped). Returns false at
// the end of the file; `too_long` tells that the line was longer and has been skipped.
bool read_line(std::FILE* fp, std::string& line, std::size_t max, bool& too_long) {
  line.clear();
  too_long = false;
  int c = 0;
  bool any = false;
  while ((c = std::getc(fp)) != EOF) {
    any = true;
    if (c == '\n') return true;
    if (line.size() < max) {
      line.push_back(static_cast<char>(c));
    } else {
      too_long = true;
    }
  }
  return any;
}

struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f) std::fclose(f);
  }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace

GUISTATE& Create_Guistate(GuistateList& g, const char* w, const char* b, const char* s, ...) {
  GUISTATE& node = g.emplace_back();
  if (w) node.window = w;
  if (b) node.button = b;
  if (s) {
    std::array<char, kGuistateTextMax + 1> buf{};
    va_list ap;
    va_start(ap, s);
    std::vsnprintf(buf.data(), buf.size(), s, ap);
    va_end(ap);
    node.state = buf.data();
  }
  return node;
}

GuistateList::iterator Remove_Guistate1(GuistateList& g, GuistateList::iterator node) {
  const bool had_prev = node != g.begin();
  const auto next = g.erase(node);
  if (g.empty()) return g.end();
  return had_prev ? std::prev(g.end()) : next;
}

void Remove_Guistate(GuistateList& g, GuistateList::iterator from) { g.erase(from, g.end()); }

GuistateList read_guistate(const std::string& file) {
  File fp(std::fopen(file.c_str(), "r"));
  if (!fp) return {};
  return read_guistate(fp.get());
}

GuistateList read_guistate(std::FILE* fp) {
  GuistateList out;
  if (!fp) return out;
  std::string line;
  bool too_long = false;
  while (out.size() < kGuistateRecordMax && read_line(fp, line, kGuistateLineMax, too_long)) {
    if (too_long) continue;
    const auto fields = parse_line(line);
    if (!fields) continue;
    out.push_back(GUISTATE{(*fields)[0], (*fields)[1], (*fields)[2]});
  }
  return out;
}

bool write_states(const GuistateList& gs, std::FILE* fp) {
  if (!fp) return false;
  for (const GUISTATE& g : gs) {
    const std::string line = record_line(g);
    if (std::fwrite(line.data(), 1, line.size(), fp) != line.size()) return false;
  }
  return std::ferror(fp) == 0;
}

const std::string& guistate_header() {
  static const std::string header = std::string(59, '#') + "\n" +
                                    "# rastoval gui settings\n"
                                    "# Format:\n"
                                    "# \"<name_of_window>\" \"<name_of_button>\" \"<state>\"\n"
                                    "# Everything after a '#' is ignored.\n" +
                                    std::string(59, '#') + "\n";
  return header;
}

int write_guistate_file(const GuistateList& gs, const std::string& file, bool append) {
  // The file is replaced only by a complete new one, appended lines included: a failed
  // write leaves the old file as it was.
  std::string text;
  if (append) {
    File old(std::fopen(file.c_str(), "rb"));
    if (old) {
      char buf[4096];
      std::size_t n;
      while ((n = std::fread(buf, 1, sizeof buf, old.get())) > 0) text.append(buf, n);
      if (std::ferror(old.get())) return 0;
    }
  } else {
    text = guistate_header();
  }
  for (const GUISTATE& g : gs) text += record_line(g);
  return replace_file(file, text) == 0 ? 1 : 0;
}

void add_guistate(const GuistateList& gsp, const std::string& file) {
  if (gsp.empty()) return;
  std::set<std::string> known;
  for (const GUISTATE& g : read_guistate(file))
    if (g.window) known.insert(*g.window);
  GuistateList add;
  for (const GUISTATE& g : gsp)
    if (g.window && !known.contains(*g.window)) add.push_back(g);
  if (!add.empty()) write_guistate_file(add, file, true);
}

}  // namespace tarvex
