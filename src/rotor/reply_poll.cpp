// Reply polling. At most one poll reads the link at a time: a poll of another kind
// keeps ticking without reading until the owner has finished, and every poll gives up
// after kPollMaxTicks reading ticks, so a reply without its end marker cannot keep the
// link busy.
#include "rotor/reply_poll.h"

#include "rotor/rotctld_client.h"

#include "platform/timing.h"
#include "rotor/ctrldata.h"
#include "rotor/protocol.h"

namespace tarvex {

namespace {
bool starts_with(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }
}  // namespace

int poll_interval_ms(int id) { return id == kPollStatus ? 1 : 10; }

bool reply_poll(LineLink& link, PollShared& shared, ReplyPoll& poll, const ReplyHandler& handler) {
  if (!link.link_is_open()) {
    if (shared.owner == poll.id) {
      shared.owner = 0;
      shared.ticks = 0;
    }
    return false;
  }
  if (shared.owner != 0 && shared.owner != poll.id) return true;
  shared.owner = poll.id;

  bool ended = false;
  // A tick runs on the GUI thread between its events: it waits one read wait at most.
  // What is still arriving is kept for the next tick.
  read_sequence(link, kReplyBufSize, [&](std::string_view line) {
    if (handler(line)) ended = true;
    return !ended;
  }, 1);
  ++shared.ticks;
  if (ended || shared.ticks >= kPollMaxTicks) {
    shared.owner = 0;
    shared.ticks = 0;
    return false;
  }
  return true;
}

int drive_poll(LineLink& link, PollShared& shared, ReplyPoll& poll, const ReplyHandler& handler,
               UiSink& sink, const std::function<bool()>& stop_early) {
  int reading_ticks = 0;
  for (;;) {
    const bool owned_before = shared.owner == 0 || shared.owner == poll.id;
    const bool more = reply_poll(link, shared, poll, handler);
    if (owned_before && link.link_is_open()) ++reading_ticks;
    if (!more) break;
    if (stop_early && stop_early()) {
      if (shared.owner == poll.id) {
        shared.owner = 0;
        shared.ticks = 0;
      }
      break;
    }
    rotor_pause(sink, poll_interval_ms(poll.id));
  }
  return reading_ticks;
}

bool is_reply_end(std::string_view line) { return starts_with(line, "END!"); }

bool config_reply_line(std::string_view line, UiSink& window) {
  if (is_reply_end(line)) return true;
  if (starts_with(line, "SPEC:")) {
    if (line.find("Release") != std::string_view::npos) window.specs_clear();
    window.specs_append(std::string(line.substr(5)) + "\n");
  }
  return false;
}

bool status_reply_line(std::string_view line, UiSink& window) {
  if (starts_with(line, "STAT:")) show_status_line(parse_status_line(line), window);
  return false;
}

std::optional<CtrlPrefRow> parse_pref_line(std::string_view line) {
  if (!starts_with(line, "PREF:")) return std::nullopt;
  const auto colon = line.find(':');
  std::string_view rest = line.substr(colon + 1);
  rest = rest.substr(rest.empty() ? 0 : 1);  // the blank after the colon
  const auto eq = rest.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  return CtrlPrefRow{std::string(rest.substr(0, eq)), std::string(rest.substr(eq + 1))};
}

bool start_config_request(LineLink& link, UiSink& sink) {
  if (!link.link_is_open() || rotctld_refuses(link, sink, "The rotor configuration")) return false;
  sink.specs_open();
  link.link_drain();
  rotor_pause(sink, kReplyPauseMs);
  send_cmd(link, "gc\n");
  rotor_pause(sink, kReplyPauseMs);
  return true;
}

bool start_status_request(LineLink& link, UiSink& sink) {
  if (!link.link_is_open() || rotctld_refuses(link, sink, "The rotor status")) return false;
  send_cmd(link, "gs\n");
  rotor_pause(sink, kReplyPauseMs);
  return true;
}

bool start_prefs_request(LineLink& link, UiSink& sink) {
  if (!link.link_is_open() || rotctld_refuses(link, sink, "The hardware preferences exchange")) return false;
  sink.pump_events();
  link.link_drain();
  send_cmd(link, "get_prefs\n");
  rotor_pause(sink, kReplyPauseMs);
  return true;
}

}  // namespace tarvex
