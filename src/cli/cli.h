// The pieces every tarvex-cli command shares: the command registry, the global options
// (--ini, --elements, --near-earth), loading the station the way tarvex does, option parsing with
// one-line errors, UTC time arguments and a small JSON writer.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orbit/records.h"
#include "prefs/settings.h"
#include "station/station.h"

namespace tarvex {
struct RGBI;  // raster/rgbdraw.h
}

namespace tarvex::cli {

// A command gets argv[0] = its own name and then the arguments that followed it.
using CommandFn = int (*)(int argc, char** argv);

struct Command {
  const char* name;
  const char* summary;  // one line for the overview
  CommandFn run;
};

// Commands defined in another file register themselves with one line:
//   static tarvex::cli::Registration reg{{"name", "summary", function}};
struct Registration {
  explicit Registration(Command c);
};
const std::vector<Command>& registered_commands();

// Exit statuses.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;  // the work itself failed (a file, no pass data)
inline constexpr int kExitUsage = 2;    // bad options, bad times, unknown satellites

// The options given before the command.
struct GlobalOptions {
  std::string program;                // argv[0] of the process
  std::string ini;                    // --ini FILE, empty: search as tarvex does
  std::vector<std::string> elements;  // --elements FILE...
  bool near_earth = false;            // --near-earth: "Deep_space" off for this run
};
GlobalOptions& globals();

// Thrown for what the user typed wrong; main prints "tarvex-cli: <what>" and exits 2.
struct UsageError {
  std::string what;
};

// Thrown when the work fails (a file that cannot be written); exit status 1.
struct RunError {
  std::string what;
};

// Loads the station of the global options (loading messages on standard error); a
// missing --ini or --elements file is a UsageError. With --near-earth every orbit
// is propagated with the near-earth model, whatever the preference file says.
void load_station(Station& st);
// The satellite named `name` (exactly), or a UsageError naming it.
Satellite& find_satellite(Station& st, const std::string& name);

// Says once per satellite and run, on standard error, when `sat`'s elements are used
// further than "nor_elem.max_age" days from their epoch at time `at`.
void warn_if_stale(const Station& st, const Satellite& sat, const TimeRec& at);

// The current time with the user's clock offsets.
TimeRec station_now(const Station& st);

// The times the commands take (kFirstTimeUnix .. kEndTimeUnix of orbit/timeconv.h).
inline constexpr const char* kTimeSpanText = "1970-01-01 00:00:00 to 2099-12-31 23:59:59";

// "YYYY-MM-DD HH:MM:SS" (or "YYYY-MM-DD", or a 'T' between) as UTC; UsageError when
// it is not a valid time or lies outside kTimeSpanText.
TimeRec parse_time(std::string_view text);
// "YYYY-MM-DD HH:MM:SS" with ".mmm" when the milliseconds are not 0.
std::string format_time(const TimeRec& t);

class Options;

// What a command does first: prints its usage for --help (true: nothing more to do).
bool command_help(const Options& o, const char* usage);
// A command that takes no positional argument refuses one.
void refuse_positional(const Options& o);
// A time option ("--at", "--from"), checked before anything is loaded; none: "now".
std::optional<TimeRec> time_option(const Options& o, const char* name);
// The file of "-o", which the command needs; `what` names it ("FILE.png").
std::string required_output(const Options& o, const char* what);
// `pic` as a PNG file at `path` (see write_output_file); a RunError when it can't be made.
void write_png_file(const RGBI& pic, const std::string& path);

// Options of one command: "--name VALUE", "--name=VALUE", flags and positionals.
class Options {
 public:
  struct OptionDef {
    const char* name;   // "--at", "-o"
    bool takes_value;
    bool repeatable = false;
  };
  Options(int argc, char** argv, std::vector<OptionDef> defs);
  bool help() const { return help_; }
  bool has(std::string_view name) const;
  std::optional<std::string> value(std::string_view name) const;
  std::vector<std::string> values(std::string_view name) const;
  const std::vector<std::string>& positional() const { return positional_; }
  // Number arguments, with UsageError naming the option on bad text or range.
  double number(std::string_view name, double fallback, double min, double max) const;
  long integer(std::string_view name, long fallback, long min, long max) const;

 private:
  std::vector<std::pair<std::string, std::string>> given_;
  std::vector<std::string> positional_;
  bool help_ = false;
};

// A JSON text built in order; strings are escaped (names come from files).
class Json {
 public:
  Json& begin_object();
  Json& end_object();
  Json& begin_array();
  Json& end_array();
  Json& key(std::string_view k);
  Json& str(std::string_view s);
  Json& num(double v);
  Json& num(float v);
  Json& num(long long v);
  Json& boolean(bool b);
  const std::string& text() const { return out_; }

 private:
  void separate();
  std::string out_;
  std::vector<bool> first_;
  bool after_key_ = false;
};
std::string json_escape(std::string_view s);

// Writes `data` to `path` as a complete new file (the old one survives a failure). A
// device or a pipe (/dev/stdout, a FIFO) is written as it stands. A failed write is a
// RunError naming the path and the reason.
void write_output_file(const std::string& path, const std::string& data);

// Writes `data` to standard output; a failed write is a RunError.
void write_stdout(std::string_view data);
// Flushes and closes standard output at the end of a run. False, with the reason on
// standard error, when anything written to it was lost (a full disk, a closed pipe).
bool close_stdout();

// Reads back everything written to a temporary file.
std::string read_all(std::FILE* f);

}  // namespace tarvex::cli
