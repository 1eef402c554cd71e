// The reply poller: replies to "gs", "gc" and "get_prefs" are collected by a toolkit
// timer, one tick at a time, so the GUI stays alive between reads. This is the timer's
// body as a plain state machine; the application calls reply_poll from its timer, the
// command-line tool and the tests from a loop (drive_poll).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "rotor/link.h"
#include "platform/ui_sink.h"

namespace tarvex {

enum PollKind : int { kPollConfig = 1, kPollStatus = 2, kPollPrefs = 3 };

// A poll of one kind; `error` is for the kind's handler.
struct ReplyPoll {
  int id = 0;
  int error = 0;
};

// Shared by all polls: which poll owns the link (0 none) and its tick count.
struct PollShared {
  int owner = 0;
  int ticks = 0;
};

// A poll gives up after this many ticks without the end of its reply.
inline constexpr int kPollMaxTicks = 100;

// Timer interval of each kind, in milliseconds: 1 for status, 10 for the others.
int poll_interval_ms(int id);

// Handles one reply line; returns true when it was the end of the reply.
using ReplyHandler = std::function<bool(std::string_view line)>;

// One timer tick. Returns true to keep the timer running, false to stop it.
bool reply_poll(LineLink& link, PollShared& shared, ReplyPoll& poll, const ReplyHandler& handler);

// Runs the timer to its end in a loop (pausing the kind's interval between ticks) and
// returns the number of ticks that read the link. `stop_early`, when given, ends the
// loop as soon as it returns true (checked after each tick).
int drive_poll(LineLink& link, PollShared& shared, ReplyPoll& poll, const ReplyHandler& handler,
               UiSink& sink, const std::function<bool()>& stop_early = {});

// Handlers of the kinds.
// Configuration: "END!" ends; "SPEC:" lines go to the "Rotor specs" text (cleared first
// by a line holding "Release").
bool config_reply_line(std::string_view line, UiSink& window);
// Status: "STAT:" lines fill the debug window's calibration entries; never an end.
bool status_reply_line(std::string_view line, UiSink& window);
// Preferences: a "PREF:" line as name and value (the text from the second character
// after the first ':', split at the first '='); nothing for any other line.
struct CtrlPrefRow {
  std::string name;
  std::string value;
};
std::optional<CtrlPrefRow> parse_pref_line(std::string_view line);
bool is_reply_end(std::string_view line);  // starts with "END!"

// Starting the exchanges (each only while the link is open; false otherwise). The
// caller then runs the poll of the kind.
// "Get rotor config": opens the specs window, drains, "gc".
bool start_config_request(LineLink& link, UiSink& sink);
// "Get rotor status": "gs".
bool start_status_request(LineLink& link, UiSink& sink);
// "Download settings" of the hardware preferences: drains, "get_prefs".
bool start_prefs_request(LineLink& link, UiSink& sink);

}  // namespace tarvex
