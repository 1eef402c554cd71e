/*
 * Expands the %-codes of the user's external commands and decides which of the four commands run
 * on each position output of a satellite. expand_command copies the command text, replacing each
 * code with a value from ExtValues; run_ext_programs passes each non-empty command through it to
 * the caller's runner. ExtProgState carries each satellite's last elevation from one output to the
 * next, and rises and sets are detected from it. run_ext_programs reads that stored elevation
 * before any command runs and stores the new one after all have run.
 */
#include "rotor/ext_programs.h"

#include <cstdio>

#include "orbit/angles.h"
#include "platform/printf_field.h"
#include "platform/spawn.h"
#include "prefs/settings.h"

namespace tarvex {
namespace {

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

void append_time(std::string& out, const TimeRec& t) {
  char buf[64];
  // The year is stored counting from 1900 and the month from 0, hence the added 1900 and 1.
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", t.year + 1900, t.mon + 1, t.mday, t.hour,
                t.min, t.sec);
  out += buf;
}

}  // namespace

std::string expand_command(std::string_view command, const ExtValues& v) {
  const std::string quoted = shell_quote(v.name);
  // Bounds the result. For example, a 20-character command and an 8-character quoted name give a
  // cap of 78. The loop stops at the cap, and the final resize cuts whatever the last code pushed
  // past it.
  const std::size_t cap = command.size() + quoted.size() + 50;
  std::string out;
  std::size_t i = 0;
  while (i < command.size() && out.size() < cap) {
    const char c = command[i];
    if (c != '%') {
      out += c;
      ++i;
      continue;
    }
    // "%%" yields one '%' and skips both characters.
    if (i + 1 < command.size() && command[i + 1] == '%') {
      out += '%';
      i += 2;
      continue;
    }
    std::size_t j = i + 1;
    while (j < command.size() && ((command[j] >= '0' && command[j] <= '9') || command[j] == '.')) ++j;
    if (j >= command.size() || !is_letter(command[j])) {
      // No letter follows: not a code, the text stays.
      out.append(command.substr(i, j - i));
      i = j;
      continue;
    }
    std::string_view spec = command.substr(i + 1, j - i - 1);
    // A malformed width or precision is dropped, so the value prints in the default format.
    if (!valid_field_spec(spec)) spec = {};
    const auto decimal = [&](double value) { append_double_field(out, spec, 'f', value); };
    switch (command[j]) {
      case 'T': append_time(out, v.time); break;
      case 'n': out += quoted; break;
      case 'p': append_int_field(out, spec, v.east); break;
      case 'A': decimal(v.first); break;
      case 'E': decimal(v.second); break;
      case 'a': decimal(v.rotor.azim); break;
      case 'e': decimal(v.rotor.elev); break;
      case 'x': decimal(v.rotor.x); break;
      case 'y': decimal(v.rotor.y); break;
      case 'V': decimal(v.closing_kmh); break;
      case 'F': decimal(v.doppler); break;
      // An unknown letter becomes a lone '%'. Its letter and any digits are consumed, so "%3q"
      // gives "%".
      default: out += '%'; break;
    }
    i = j + 1;
  }
  if (out.size() > cap) out.resize(cap);
  return out;
}

std::optional<float> ExtProgState::previous(SatId sat) const {
  for (const auto& [id, elev] : prev_)
    if (id == sat) return elev;
  return std::nullopt;
}

void ExtProgState::store(SatId sat, float elev_deg) {
  for (auto& [id, elev] : prev_)
    if (id == sat) {
      elev = elev_deg;
      return;
    }
  prev_.emplace_back(sat, elev_deg);
}

int run_ext_programs(const ExtValues& v, const Satellite& sat, const Settings& s, ExtProgState& state,
                     const CommandRunner& run) {
  // A zero maximum means no pass is picked in the prediction window, so the Elev_detect limit does
  // not apply.
  if (sat.sel_pass_maxelev != 0 && sat.sel_pass_maxelev < s.elev_detect) return 0;
  // A satellite whose position could not be computed is nowhere near the horizon.
  const float e = sat.look.failed ? -90.0f : static_cast<float>(rad_to_deg(sat.look.elev));
  const float h = static_cast<float>(rad_to_deg(s.elev_horizon));
  const std::optional<float> p = state.previous(sat.id);
  // With no stored elevation, was_up is false. A satellite already up at its first output
  // therefore runs Prog_up.
  const bool was_up = p && *p >= h;
  int ran = 0;
  const auto run_one = [&](const std::string& command) {
    if (command.empty()) return;
    run(expand_command(command, v));
    ++ran;
  };
  run_one(s.prog_track);
  if (e >= h) run_one(s.prog_trackup);
  if (!was_up && e >= h) run_one(s.prog_up);
  // Needs a stored elevation, so Prog_down cannot run on a satellite's first output.
  if (p && *p >= h && e < h) run_one(s.prog_down);
  // Stored after the commands so that the next output compares against this one. A failed position
  // is stored as -90.
  state.store(sat.id, e);
  return ran;
}

}  // namespace tarvex
