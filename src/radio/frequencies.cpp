// The frequency file is edited by hand: a bad line is named and skipped, never taken
// half-way, and the rest of the file still counts. Every number is checked against
// what a radio can be tuned to before it can reach a rig.
#include "radio/frequencies.h"

#include <cerrno>
#include <cmath>
#include <cstring>

#include "platform/fs.h"
#include "platform/numbers.h"
#include "platform/strformat.h"

namespace tarvex {
namespace {

// Longer lines are skipped whole; names keep at most 64 characters and modes 8.
constexpr std::size_t kLineMax = 256;
constexpr std::size_t kNameMax = 64;
constexpr std::size_t kModeMax = 8;

// Counting '\r' as space lets files with CRLF line ends parse.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

// The last word of `s` taken off it; empty when none is left.
std::string_view pop_word(std::string_view& s) {
  s = trim(s);
  std::size_t i = s.size();
  while (i > 0 && !is_space(s[i - 1])) --i;
  const std::string_view w = s.substr(i);
  s = s.substr(0, i);
  return w;
}

// A whole number of Hz within `lo`..`hi`; the text of the fault otherwise.
std::string hz_fault(std::string_view word, double lo, double hi, double& out) {
  const std::optional<double> v = parse_double(word);
  if (!v || !std::isfinite(*v)) return "'" + std::string(word) + "' is no number";
  if (*v < lo || *v > hi) return strprintf("%s is outside %.0f..%.0f Hz", std::string(word).c_str(), lo, hi);
  out = std::round(*v);
  return {};
}

// Upper-case letters and digits only, so "fm" is refused.
bool mode_ok(std::string_view m) {
  if (m.empty() || m.size() > kModeMax) return false;
  for (char c : m)
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

// One row from a line; the fault in a few words when it cannot be taken.
std::string parse_row(std::string_view line, SatFrequency& r) {
  std::string_view rest = line;
  const std::string_view inv = pop_word(rest), offset = pop_word(rest), mode = pop_word(rest),
                         up = pop_word(rest), down = pop_word(rest);
  const std::string_view name = trim(rest);
  if (name.empty()) return "expected: name, downlink Hz, uplink Hz or 0, mode, offset Hz, inverting y/n";
  if (name.size() > kNameMax) return "the name is longer than 64 characters";
  r.name.assign(name);
  if (std::string f = hz_fault(down, 1, kRadioHzMax, r.down_hz); !f.empty()) return "downlink " + f;
  if (up == "0") {
    r.up_hz = 0;
  } else if (std::string f = hz_fault(up, 1, kRadioHzMax, r.up_hz); !f.empty()) {
    return "uplink " + f;
  }
  if (mode == "-") {
    r.mode.clear();
  } else if (mode_ok(mode)) {
    r.mode.assign(mode);
  } else {
    return "mode '" + std::string(mode) + "' is no rigctld mode (FM, USB, LSB, CW, ... or -)";
  }
  if (std::string f = hz_fault(offset, -kRadioOffsetMax, kRadioOffsetMax, r.offset_hz); !f.empty())
    return "offset " + f;
  if (inv == "y" || inv == "Y") r.inverting = true;
  else if (inv == "n" || inv == "N") r.inverting = false;
  else return "inverting must be y or n, not '" + std::string(inv) + "'";
  return {};
}

}  // namespace

// The query is trimmed and compared exactly, case included; the first match wins.
const SatFrequency* FrequencyTable::find(std::string_view name) const {
  const std::string_view n = trim(name);
  for (const SatFrequency& r : rows)
    if (r.name == n) return &r;
  return nullptr;
}

SatFrequency* FrequencyTable::find(std::string_view name) {
  return const_cast<SatFrequency*>(static_cast<const FrequencyTable*>(this)->find(name));
}

// Clears `out` but only appends to problems. A repeated name replaces the earlier row in place and
// does not count towards kFrequencyRowsMax; the first new name past that limit ends the parse.
void parse_frequencies(std::string_view text, FrequencyTable& out, std::vector<std::string>& problems) {
  out.rows.clear();
  int number = 0;
  while (!text.empty()) {
    const std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    // A last line without a newline is still read.
    text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
    ++number;
    // The length is checked before trimming.
    if (line.size() > kLineMax) {
      problems.push_back(strprintf("line %d: longer than %zu characters; skipped", number, kLineMax));
      continue;
    }
    line = trim(line);
    if (line.empty() || line.front() == '#') continue;
    if (line.find('\0') != std::string_view::npos) {
      problems.push_back(strprintf("line %d: holds a NUL byte; skipped", number));
      continue;
    }
    SatFrequency r;
    if (std::string fault = parse_row(line, r); !fault.empty()) {
      problems.push_back(strprintf("line %d: %s; skipped", number, fault.c_str()));
      continue;
    }
    if (SatFrequency* same = out.find(r.name)) {
      *same = r;
    } else if (out.rows.size() >= kFrequencyRowsMax) {
      problems.push_back(strprintf("line %d: more than %zu satellites; the rest is skipped", number,
                                   kFrequencyRowsMax));
      break;
    } else {
      out.rows.push_back(std::move(r));
    }
  }
}

// The header lines begin with '#' and an empty mode is written as "-", so the output parses back
// to the same rows.
std::string format_frequencies(const FrequencyTable& table) {
  std::string out =
      "# Frequencies for the radio, one satellite a line:\n"
      "# name  downlink Hz  uplink Hz or 0  mode (FM, USB, LSB, CW, ... or -)  offset Hz  inverting y/n\n";
  for (const SatFrequency& r : table.rows) {
    out += strprintf("%-24s %12.0f %12.0f %-6s %8.0f %c\n", r.name.c_str(), r.down_hz, r.up_hz,
                     r.mode.empty() ? "-" : r.mode.c_str(), r.offset_hz, r.inverting ? 'y' : 'n');
  }
  return out;
}

// Skips satellites with no frequency, a repeated name or a name over 64 characters.
FrequencyTable builtin_frequencies(const SatList& sats) {
  FrequencyTable t;
  for (const Satellite& sat : sats) {
    const double hz = nominal_downlink_hz(sat, nullptr);
    if (hz <= 0 || t.find(sat.name) || trim(sat.name).size() > kNameMax) continue;
    SatFrequency r;
    r.name.assign(trim(sat.name));
    r.down_hz = hz;
    // The 137 MHz weather transmitters are FM (APT, LRPT); the high-rate ones are for
    // a dedicated receiver, which no mode word fits.
    r.mode = sat.freq_low != 0 ? "FM" : "";
    t.rows.push_back(std::move(r));
  }
  return t;
}

// A missing file is replaced by the built-in table, written to `path`, and save's result is
// returned. Any other open fault returns its errno. Bad lines are reported but still give 0.
int load_frequencies(const std::string& path, const SatList& sats, FrequencyTable& out,
                     std::vector<std::string>& problems) {
  out.rows.clear();
  int err = 0;
  std::FILE* f = open_regular_file(path, err);
  if (!f && err == ENOENT) {
    out = builtin_frequencies(sats);
    err = save_frequencies(path, out);
    if (err != 0) problems.push_back("cannot write " + path + ": " + std::strerror(err));
    return err;
  }
  if (!f) {
    problems.push_back("cannot read " + path + ": " + std::strerror(err));
    return err;
  }
  std::string text;
  char buf[4096];
  std::size_t n = 0;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0 && text.size() < kFrequencyFileMax) text.append(buf, n);
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) {
    problems.push_back("cannot read " + path);
    return EIO;
  }
  if (text.size() > kFrequencyFileMax) {
    // Only whole lines of the bounded part count.
    text.resize(kFrequencyFileMax);
    // A cut inside a line drops that partial line; with no newline in the bounded part nothing is
    // kept.
    text.resize(text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n') + 1);
    problems.push_back(strprintf("%s is longer than %zu bytes: the rest is not read", path.c_str(),
                                 kFrequencyFileMax));
  }
  std::vector<std::string> lines;
  parse_frequencies(text, out, lines);
  for (std::string& l : lines) problems.push_back(path + " " + l);
  return 0;
}

int save_frequencies(const std::string& path, const FrequencyTable& table) {
  return replace_file(path, format_frequencies(table));
}

// A table row wins; otherwise freq_low if set, else freq_high. Example: 137.1f is 137100.006 kHz,
// rounded to 137100, so 137100000 Hz.
double nominal_downlink_hz(const Satellite& sat, const FrequencyTable* table) {
  if (table) {
    if (const SatFrequency* r = table->find(sat.name)) return r->down_hz;
  }
  const float mhz = sat.freq_low != 0 ? sat.freq_low : sat.freq_high;
  // The table's MHz are floats: 137.1f is 137.100006. Whole kHz is what the table means.
  return mhz > 0 ? std::round(static_cast<double>(mhz) * 1000.0) * 1000.0 : 0.0;
}

// The file sits in the directory of pref_path: "/x" gives the root directory, and a path without a
// slash gives the bare file name.
std::string frequency_file_path(const std::string& pref_path) {
  const std::size_t slash = pref_path.rfind('/');
  if (slash == std::string::npos) return std::string(kFrequencyFileName);
  return join_path(pref_path.substr(0, slash == 0 ? 1 : slash), kFrequencyFileName);
}

}  // namespace tarvex
