/*
 * Implements the shared tarvex-cli pieces declared in cli/cli.h. Static Registration objects fill
 * a function-local command list, and load_station turns the global options into a loaded Station.
 * Option and time parsing report input mistakes as UsageError with one-line texts. Json keeps a
 * stack of per-level "first element" flags so that commas land between elements only. Output goes
 * either through write_output_file, which writes devices and pipes directly and hands other paths
 * to replace_file, or through write_stdout and close_stdout. The last two share a flag so that a
 * standard-output failure is reported once.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <ctime>
#include <set>

#include "cli/cli.h"
#include "elements/kepler_age.h"
#include "map/map_png.h"
#include "orbit/clock.h"
#include "orbit/sgp4.h"
#include "orbit/timeconv.h"
#include "platform/fs.h"
#include "station/stdio_sink.h"

namespace tarvex::cli {
namespace {

// A function-local static is built on first use. Registration constructors in other translation
// units can therefore push into it during static initialization, whatever order the files
// initialize in.
std::vector<Command>& registry() {
  static std::vector<Command> commands;
  return commands;
}

}  // namespace

// Commands are listed in the order their registrations are constructed. Across files the language
// leaves that order unspecified.
Registration::Registration(Command c) { registry().push_back(c); }
const std::vector<Command>& registered_commands() { return registry(); }

GlobalOptions& globals() {
  static GlobalOptions g;
  return g;
}

// The other load_station overload reports failure as a non-empty reason, which becomes a
// UsageError here. With --near-earth, both the station's setting and the global set_deep_space
// switch are cleared after loading, so the preference file's value is overridden.
void load_station(Station& st) {
  const GlobalOptions& g = globals();
  StationFiles files;
  files.program = g.program;
  files.ini = g.ini;
  files.elements = g.elements;
  files.search_beside_ini = true;
  const std::string why = load_station(files, static_cast<std::int64_t>(std::time(nullptr)), st, stderr_sink());
  if (!why.empty()) throw UsageError{why};
  if (g.near_earth) {
    st.settings.deep_space = false;
    set_deep_space(false);
  }
}

bool command_help(const Options& o, const char* usage) {
  if (!o.help()) return false;
  std::fputs(usage, stdout);
  return true;
}

void refuse_positional(const Options& o) {
  // Only the first positional argument is named in the message.
  if (!o.positional().empty()) throw UsageError{"unexpected argument '" + o.positional()[0] + "'"};
}

std::optional<TimeRec> time_option(const Options& o, const char* name) {
  const auto v = o.value(name);
  if (!v) return std::nullopt;
  return parse_time(*v);
}

// An empty value such as "-o=" is refused like a missing -o.
std::string required_output(const Options& o, const char* what) {
  const auto path = o.value("-o");
  if (!path || path->empty()) throw UsageError{std::string("missing -o ") + what};
  return *path;
}

void write_png_file(const RGBI& pic, const std::string& path) {
  std::string why;
  const std::string png = encode_png(pic, &why);
  // An empty encoding means failure, and `why` carries the encoder's reason.
  if (png.empty()) throw RunError{"can't make the PNG picture: " + why};
  write_output_file(path, png);
}

Satellite& find_satellite(Station& st, const std::string& name) {
  Satellite* s = sat_find(st.app.sats, name);
  // Only an exact name match counts. The scan below runs only to turn "not found" into a hint when
  // an element file holds the set.
  if (!s) {
    // A set the element files hold but the preference file does not list: say how to
    // reach it rather than that it does not exist.
    for (const KeplerFile& f : st.app.kepler_files)
      for (const Satellite& in_file : f.sats)
        if (in_file.name == name)
          throw UsageError{"satellite '" + name + "' is in " + f.path + " but not in the satellite list of " +
                           (st.app.pref_path.empty() ? std::string("the preference file") : st.app.pref_path) +
                           ": add the line 'Satellite : \"" + name + "\" 1 0' there, or use --elements " + f.path +
                           " to take every set of the file"};
    throw UsageError{"no satellite named '" + name + "'"};
  }
  // Normal and GEO satellites must have valid elements. Other kinds are returned without that
  // check.
  if ((s->kind == SAT_NORMAL || s->kind == SAT_GEO) && !s->kepler.valid)
    throw UsageError{"no elements for satellite '" + name + "' in the element files"};
  return *s;
}

void warn_if_stale(const Station& st, const Satellite& sat, const TimeRec& at) {
  // `warned` lives for the whole process. A satellite is inserted only when a warning text exists,
  // so it is warned about at most once even across calls with different times.
  static std::set<SatId> warned;
  TimeRec t = at;
  const std::string w = stale_elements_warning(sat, tm_to_unix(t), st.settings.nor_elem_max_age);
  if (w.empty() || !warned.insert(sat.id).second) return;
  std::fprintf(stderr, "warning: %s\n", w.c_str());
}

// The same computation as the GUI port's clock_now, but it reads rep_time from the station's
// settings and drops the milliseconds.
TimeRec station_now(const Station& st) {
  const ClockOffsets off = clock_offsets(st.settings, st.settings.rep_time);
  TimeRec t = now_utc(0, &off);
  t.msec = 0;
  return t;
}

// Reads fixed-width digit fields: a 4-digit year, then five 2-digit fields. For
// "2024-03-05T12:00:00" the 'T' is accepted only after the day (i == 2), and six fields are read.
// "2024-03-05" stops after three fields. "2024-03-05 12" stops at four fields and is refused, as
// is "2024-03-05 " with its dangling separator, which fails the width check.
TimeRec parse_time(std::string_view text) {
  int v[6] = {0, 0, 0, 0, 0, 0};
  const int widths[6] = {4, 2, 2, 2, 2, 2};
  const char seps[6] = {'-', '-', ' ', ':', ':', '\0'};
  std::size_t pos = 0;
  int fields = 0;
  auto bad = [&]() {
    return UsageError{"bad time '" + std::string(text) + "' (want YYYY-MM-DD HH:MM:SS, UTC, " + kTimeSpanText + ")"};
  };
  for (int i = 0; i < 6; ++i) {
    // The width check comes before any index, so short text never reads past its end.
    if (pos + static_cast<std::size_t>(widths[i]) > text.size()) throw bad();
    for (int k = 0; k < widths[i]; ++k)
      if (!std::isdigit(static_cast<unsigned char>(text[pos + static_cast<std::size_t>(k)]))) throw bad();
    // Every character was checked to be a digit, and there are at most 4 of them, so from_chars
    // cannot fail or overflow here.
    std::from_chars(text.data() + pos, text.data() + pos + widths[i], v[i]);
    pos += static_cast<std::size_t>(widths[i]);
    ++fields;
    if (pos == text.size()) break;
    const char sep = text[pos];
    if (sep != seps[i] && !(i == 2 && sep == 'T')) throw bad();
    ++pos;
  }
  if (pos != text.size() || (fields != 3 && fields != 6)) throw bad();
  // February holds 29 here. The check below refuses the 29th in years not divisible by 4, so
  // 2023-02-29 is refused and 2024-02-29 is accepted.
  const int days_in[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Years stop at 2099: from 2100-02-29 on the program's calendar (no century rule)
  // and the system's breakdown of the seconds part by a day.
  if (v[0] < 1970 || v[0] > 2099 || v[1] < 1 || v[1] > 12 || v[2] < 1 || v[2] > days_in[v[1] - 1] ||
      (v[1] == 2 && v[2] == 29 && v[0] % 4 != 0) || v[3] > 23 || v[4] > 59 || v[5] > 59)
    throw bad();
  // Stored like struct tm: the year counts from 1900, the month from 0, and msec stays at its
  // default.
  TimeRec t;
  t.year = v[0] - 1900;
  t.mon = v[1] - 1;
  t.mday = v[2];
  t.hour = v[3];
  t.min = v[4];
  t.sec = v[5];
  tm_to_unix(t);
  return t;
}

// The inverse layout of parse_time: 1900 and 1 are added back, so year 124 and mon 2 print as
// "2024-03-…". Milliseconds appear only when they are non-zero.
std::string format_time(const TimeRec& t) {
  char buf[48];
  if (t.msec != 0)
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", t.year + 1900, t.mon + 1, t.mday,
                  t.hour, t.min, t.sec, t.msec);
  else
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", t.year + 1900, t.mon + 1, t.mday, t.hour,
                  t.min, t.sec);
  return buf;
}

// argv[0] is the command's own name and is skipped. "-h" or "--help" anywhere sets help without
// error. "-", text without a leading '-', and negative numbers such as "-5" are positional. An
// option that takes a value consumes the next argument even if that argument starts with '-'.
Options::Options(int argc, char** argv, std::vector<OptionDef> defs) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      help_ = true;
      continue;
    }
    if (arg.size() < 2 || arg[0] != '-' || std::isdigit(static_cast<unsigned char>(arg[1]))) {
      positional_.push_back(arg);
      continue;
    }
    std::string inline_value;
    bool has_inline = false;
    // Only "--" options are split at '='. "-o=x" stays whole and fails as an unknown option.
    if (const std::size_t eq = arg.find('='); eq != std::string::npos && arg.rfind("--", 0) == 0) {
      inline_value = arg.substr(eq + 1);
      arg.resize(eq);
      has_inline = true;
    }
    const OptionDef* def = nullptr;
    for (const OptionDef& s : defs)
      if (arg == s.name) def = &s;
    if (!def) throw UsageError{"unknown option '" + arg + "'"};
    // A repeated non-repeatable option is refused by its first use; a repeatable one keeps every
    // value, in order, for values().
    if (!def->repeatable && has(arg)) throw UsageError{"option '" + arg + "' given twice"};
    if (def->takes_value) {
      if (has_inline) {
        given_.emplace_back(arg, inline_value);
      } else {
        if (i + 1 >= argc) throw UsageError{"option '" + arg + "' needs a value"};
        given_.emplace_back(arg, argv[++i]);
      }
    } else {
      if (has_inline) throw UsageError{"option '" + arg + "' takes no value"};
      given_.emplace_back(arg, "");
    }
  }
}

bool Options::has(std::string_view name) const {
  for (const auto& g : given_)
    if (g.first == name) return true;
  return false;
}

// Returns the first occurrence's value. A flag yields an empty string, not nullopt.
std::optional<std::string> Options::value(std::string_view name) const {
  for (const auto& g : given_)
    if (g.first == name) return g.second;
  return std::nullopt;
}

std::vector<std::string> Options::values(std::string_view name) const {
  std::vector<std::string> out;
  for (const auto& g : given_)
    if (g.first == name) out.push_back(g.second);
  return out;
}

// from_chars takes no leading '+' or spaces. It reads "inf" and "nan", which the isfinite test
// then refuses. "--step=1e3" with a maximum of 100 fails as "(a number from 0 to 100)" when the
// minimum is 0.
double Options::number(std::string_view name, double fallback, double min, double max) const {
  const auto v = value(name);
  if (!v) return fallback;
  double d = 0;
  const auto r = std::from_chars(v->data(), v->data() + v->size(), d);
  if (v->empty() || r.ec != std::errc() || r.ptr != v->data() + v->size() || !std::isfinite(d) || d < min ||
      d > max) {
    char range[96];
    std::snprintf(range, sizeof range, " (a number from %g to %g)", min, max);
    throw UsageError{"bad value '" + *v + "' for " + std::string(name) + range};
  }
  return d;
}

// The same strict whole-text parse as number. "12abc" fails because r.ptr stops before the end.
long Options::integer(std::string_view name, long fallback, long min, long max) const {
  const auto v = value(name);
  if (!v) return fallback;
  long n = 0;
  const auto r = std::from_chars(v->data(), v->data() + v->size(), n);
  if (v->empty() || r.ec != std::errc() || r.ptr != v->data() + v->size() || n < min || n > max)
    throw UsageError{"bad value '" + *v + "' for " + std::string(name) + " (a whole number from " +
                     std::to_string(min) + " to " + std::to_string(max) + ")"};
  return n;
}

std::string json_escape(std::string_view s) {
  std::string out;
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const std::size_t n = s.size();
  for (std::size_t i = 0; i < n;) {
    const unsigned char c = p[i];
    char buf[8];
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
      ++i;
    } else if (c < 0x20 || c == 0x7f) {
      switch (c) {
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
      }
      ++i;
    } else if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
    } else {
      // Valid UTF-8 passes through; any other byte is taken as Latin-1.
      std::size_t len = c >= 0xf0 && c <= 0xf4 ? 4 : c >= 0xe0 ? 3 : c >= 0xc2 && c <= 0xdf ? 2 : 0;
      // A sequence cut short by the end of the text fails here and is escaped byte by byte.
      bool ok = len > 0 && i + len <= n;
      for (std::size_t k = 1; ok && k < len; ++k) ok = (p[i + k] & 0xc0) == 0x80;
      if (ok && len == 3) {
        const unsigned cp = ((c & 0x0fu) << 12) | ((p[i + 1] & 0x3fu) << 6) | (p[i + 2] & 0x3fu);
        // Refuses overlong three-byte forms below U+0800 and the UTF-16 surrogate range.
        ok = cp >= 0x800 && (cp < 0xd800 || cp > 0xdfff);
      }
      if (ok && len == 4) {
        const unsigned cp = ((c & 0x07u) << 18) | ((p[i + 1] & 0x3fu) << 12) | ((p[i + 2] & 0x3fu) << 6) |
                            (p[i + 3] & 0x3fu);
        ok = cp >= 0x10000 && cp <= 0x10ffff;
      }
      if (ok) {
        out.append(s.substr(i, len));
        i += len;
      } else {
        std::snprintf(buf, sizeof buf, "\\u%04x", c);
        out += buf;
        ++i;
      }
    }
  }
  return out;
}

// first_ holds one flag per open container, true until that container has an element. A value
// right after a key takes no comma, because after_key_ is set. At top level, with no open
// container, no comma is ever written.
void Json::separate() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (!first_.empty()) {
    if (!first_.back()) out_ += ", ";
    first_.back() = false;
  }
}

Json& Json::begin_object() {
  separate();
  out_ += '{';
  first_.push_back(true);
  return *this;
}
// Must match an open begin_object or begin_array, because it pops the innermost flag without
// checking that there is one.
Json& Json::end_object() {
  out_ += '}';
  first_.pop_back();
  return *this;
}
Json& Json::begin_array() {
  separate();
  out_ += '[';
  first_.push_back(true);
  return *this;
}
Json& Json::end_array() {
  out_ += ']';
  first_.pop_back();
  return *this;
}
// begin_object, key("a"), num(1) and key("b") build {"a": 1, "b": . The second key gets ", "
// because the object's flag was cleared by the first key.
Json& Json::key(std::string_view k) {
  separate();
  out_ += '"';
  out_ += json_escape(k);
  out_ += "\": ";
  after_key_ = true;
  return *this;
}
Json& Json::str(std::string_view s) {
  separate();
  out_ += '"';
  out_ += json_escape(s);
  out_ += '"';
  return *this;
}
namespace {
// Shortest text that reads back to the same value, in its own precision: a float field
// printed through double would show digits it never held. JSON has no NaN or infinity.
template <typename T>
void append_number(std::string& out, T v) {
  // The float 0.1f prints as "0.1" here. Widened to double, it would print as 0.10000000149011612.
  if (!std::isfinite(v)) {
    out += "null";
    return;
  }
  char buf[40];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}
}  // namespace

Json& Json::num(double v) {
  separate();
  append_number(out_, v);
  return *this;
}
Json& Json::num(float v) {
  separate();
  append_number(out_, v);
  return *this;
}
// Integers go through to_string, exact for the whole range.
Json& Json::num(long long v) {
  separate();
  out_ += std::to_string(v);
  return *this;
}
Json& Json::boolean(bool b) {
  separate();
  out_ += b ? "true" : "false";
  return *this;
}

namespace {

// 0 or the errno of the first failure.
int write_fd_all(int fd, std::string_view data) {
  // Loops over partial writes, and a signal interruption (EINTR) is retried.
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

int write_device(const std::string& path, std::string_view data) {
  // There is no O_CREAT or O_TRUNC: only an existing node is opened, as a device or FIFO needs.
  const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return errno;
  int err = write_fd_all(fd, data);
  // A close failure is reported only when the writes themselves succeeded, so the first error
  // wins.
  if (::close(fd) != 0 && err == 0) err = errno;
  return err;
}

}  // namespace

void write_output_file(const std::string& path, const std::string& data) {
  // A device or a pipe holds no old file to keep: it takes the text directly.
  struct stat st {};
  // A path that stat cannot find, such as a new file, counts as no device and goes to
  // replace_file. So does a directory.
  const bool device = ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
  if (const int err = device ? write_device(path, data) : replace_file(path, data); err != 0)
    throw RunError{"can't write '" + path + "': " + std::strerror(err)};
}

namespace {
// Set when write_stdout throws, so close_stdout does not print a second message for the same
// failure.
bool stdout_failure_said = false;
}  // namespace

void write_stdout(std::string_view data) {
  // errno is cleared first so that a stale value is not reported. When stdio sets none, EIO stands
  // in.
  errno = 0;
  if (std::fwrite(data.data(), 1, data.size(), stdout) != data.size() || std::ferror(stdout)) {
    const int err = errno;
    stdout_failure_said = true;
    throw RunError{std::string("can't write standard output: ") + std::strerror(err ? err : EIO)};
  }
}

bool close_stdout() {
  errno = 0;
  // The error flag stays set from any earlier write that failed, so one check here
  // covers every write of the run, also those made through printf.
  const bool failed = std::fflush(stdout) != 0 || std::ferror(stdout) != 0;
  // Saved before fclose can change errno. When only the close failed, its own errno is taken
  // instead.
  int err = errno;
  const bool close_failed = std::fclose(stdout) != 0;
  if (!failed && !close_failed) return true;
  if (close_failed && !failed) err = errno;
  // After this call, standard output is closed for the rest of the process, even when it returns
  // false.
  if (stdout_failure_said) return false;
  std::fprintf(stderr, "tarvex-cli: can't write standard output: %s\n", std::strerror(err ? err : EIO));
  return false;
}

std::string read_all(std::FILE* f) {
  std::string out;
  // Rewinds first, so the whole file is read from its start whatever the current position. The
  // position is left at the end.
  std::rewind(f);
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  return out;
}

}  // namespace tarvex::cli
