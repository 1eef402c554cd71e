// tarvex-cli: the station's batch jobs without a display. The global options name the
// preference and element files; the command table below (and commands that register
// themselves from their own file, see cli.h) does the rest.
#include <cstdio>
#include <cstring>
#include <string>

#include "station/startup.h"
#include "cli/cli.h"
#include "cli/cli_controller.h"
#include "cli/commands.h"

namespace {

using tarvex::cli::Command;

// The controller command takes the words after its name.
int controller(int argc, char** argv) { return cli_controller(argc - 1, argv + 1); }

// Built-in commands, in the order the overview lists them.
const Command kCommands[] = {
    {"info", "settings in force, search directories and the satellite list", tarvex::cli::cmd_info},
    {"look", "where the satellites are now (or at --at)", tarvex::cli::cmd_look},
    {"propagate", "TEME position of one satellite", tarvex::cli::cmd_propagate},
    {"passes", "pass table of the chosen satellites", tarvex::cli::cmd_passes},
    {"track", "track file of one satellite", tarvex::cli::cmd_track},
    {"calendar", "PostScript pass calendar of one satellite", tarvex::cli::cmd_calendar},
    {"controller", "one exchange with the rotor controller", controller},
};

// Prints the usage text to `out`. Built-in commands are listed before registered ones, the same
// order find_command searches, so a registered command that shares a built-in's name is listed but
// never run.
void overview(std::FILE* out) {
  std::fprintf(out, "tarvex-cli release %s\n", std::string(tarvex::kRelease).c_str());
  std::fprintf(out, "usage: tarvex-cli [--ini FILE] [--elements FILE]... COMMAND [options]\n"
                    "       tarvex-cli --version\n\n");
  std::fprintf(out, "  --ini FILE        preference file (default: tarvex.ini in the current, home\n"
                    "                    or program directory, as tarvex finds it)\n");
  std::fprintf(out, "  --elements FILE   read this element file (two-line or XML) instead of the\n"
                    "                    preference file's; every satellite in it is taken\n");
  std::fprintf(out, "  --near-earth      propagate every orbit with the near-earth model, as a\n"
                    "                    controller computing on its own does (\"Deep_space\" n)\n\n");
  std::fprintf(out, "commands:\n");
  // Pads each name to a 12-character column, so even "controller" (10 characters) is followed by a
  // gap before its summary.
  auto line = [out](const Command& c) { std::fprintf(out, "  %-12s %s\n", c.name, c.summary); };
  for (const Command& c : kCommands) line(c);
  for (const Command& c : tarvex::cli::registered_commands()) line(c);
  std::fprintf(out, "\nTimes T are UTC, \"YYYY-MM-DD HH:MM:SS\", %s.\n"
                    "\"tarvex-cli COMMAND -h\" shows a command's options.\n", tarvex::cli::kTimeSpanText);
}

// Searches by exact, case-sensitive name and returns the first match; the pointer refers to a
// static table entry or to the registered list, never to a copy.
const Command* find_command(const std::string& name) {
  for (const Command& c : kCommands)
    if (name == c.name) return &c;
  for (const Command& c : tarvex::cli::registered_commands())
    if (name == c.name) return &c;
  return nullptr;
}

// Writes the message to stderr with the program prefix and returns `status` unchanged, so callers
// can end with `return fail(...)`.
int fail(const std::string& what, int status) {
  std::fprintf(stderr, "tarvex-cli: %s\n", what.c_str());
  return status;
}

}  // namespace

// Reads global options up to the first word that doesn't start with '-'. That word names the
// command, which receives it as its own argv[0] together with every word after it.
int main(int argc, char** argv) {
  using namespace tarvex::cli;
  GlobalOptions& g = globals();
  g.program = argc > 0 ? argv[0] : "tarvex-cli";
  int i = 1;
  for (; i < argc && argv[i][0] == '-'; ++i) {
    const std::string arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      overview(stdout);
      return close_stdout() ? kExitOk : kExitFailure;
    }
    if (arg == "--version") {
      std::printf("tarvex-cli release %s\n", std::string(tarvex::kRelease).c_str());
      return close_stdout() ? kExitOk : kExitFailure;
    }
    if (arg == "--near-earth") {
      g.near_earth = true;
      continue;
    }
    std::string value;
    std::string name = arg;
    // The "--name=value" form is split only for words that begin with "--". For example,
    // "--ini=a.ini" gives name "--ini" and value "a.ini", while a one-dash word containing '='
    // stays whole and is rejected as unknown.
    if (const auto eq = arg.find('='); eq != std::string::npos && arg.rfind("--", 0) == 0) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
    } else if (arg == "--ini" || arg == "--elements") {
      if (i + 1 >= argc) return fail("option '" + arg + "' needs a value", kExitUsage);
      value = argv[++i];
    }
    if (name == "--ini") {
      // --ini may be given only once, while each --elements appends another file in the order
      // given.
      if (!g.ini.empty()) return fail("option '--ini' given twice", kExitUsage);
      g.ini = value;
    } else if (name == "--elements") {
      g.elements.push_back(value);
    } else {
      return fail("unknown option '" + arg + "'", kExitUsage);
    }
    // Runs after the value is stored, but an empty value still ends the run with a usage error, so
    // "--elements=" never reaches a command.
    if (value.empty()) return fail("option '" + name + "' needs a value", kExitUsage);
  }
  // When no command word follows the options, the usage text goes to stderr with the usage status.
  if (i >= argc) {
    overview(stderr);
    return kExitUsage;
  }
  const Command* cmd = find_command(argv[i]);
  if (!cmd) return fail(std::string("unknown command '") + argv[i] + "' (see tarvex-cli -h)", kExitUsage);
  int status = kExitOk;
  try {
    status = cmd->run(argc - i, argv + i);
  } catch (const UsageError& e) {
    status = fail(e.what, kExitUsage);
  } catch (const RunError& e) {
    status = fail(e.what, kExitFailure);
  }
  // Output that never arrived is a failure, whatever the command thought.
  if (!close_stdout() && status == kExitOk) status = kExitFailure;
  return status;
}
