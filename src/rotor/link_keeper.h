// Keeps a line link open for a run that goes on without the user's hand: a link that
// cannot be opened or is lost is said once, tried again at the next look and then after
// growing waits (link_retry_wait_ms), and its coming back is said once. The rotor link
// of tarvex and of tarvex-cli station and the radio's rigctld link are each kept by one,
// so all three fail and recover the same way.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "rotor/link.h"

namespace tarvex {

class LinkKeeper {
 public:
  enum class State {
    Closed,     // not wanted, or not tried yet
    Connected,  // open, waiting for the peer's first answer (open_needs_answer)
    Open,
    Down,       // lost or not opened: tried again after a wait
  };

  // `peer` names who closes a connection in messages ("the controller", "the daemon").
  LinkKeeper(LineLink& link, std::string peer);
  LinkKeeper(const LinkKeeper&) = delete;
  LinkKeeper& operator=(const LinkKeeper&) = delete;

  // Where the events go, one line each without a line end: "link NAME open",
  // "cannot open NAME: WHY; trying again until it opens", "link NAME lost (WHY);
  // reopening", "link NAME is back".
  std::function<void(const std::string&)> say;
  // How the link is named; unset: link_description of its params.
  std::function<std::string()> describe;
  // A port that takes connections says nothing of what listens: the link counts as open
  // only once the peer has answered (answered()). A peer that takes the connection and
  // never answers is tried again after growing waits, not at every look.
  bool open_needs_answer = false;

  // Before an exchange at monotonic time `now_ms`: true when the link is open, after
  // opening it if need be (then `*reopened` is set). A link found closed by its peer is
  // lost first. While a wait runs nothing is tried, unless `no_wait`.
  bool ensure(std::int64_t now_ms, bool* reopened = nullptr, bool no_wait = false);
  // The link failed during an exchange: closed, said once, tried again at the next look
  // (after growing waits when it never answered).
  void lost(const std::string& why);
  // The peer answered an exchange.
  void answered();
  // The owner closed the link (switched off, or another address): failures are forgotten.
  void close();
  // The owner opened the link itself (the first opening, whose failure it reports its
  // own way): kept from now on.
  void opened();

  State state() const { return state_; }
  bool down() const { return state_ == State::Down; }
  // What a view shows: "NAME open", "NAME connected", "NAME is back", "NAME lost (WHY)",
  // "cannot open NAME: WHY", "NAME closed"; empty before the first try.
  const std::string& text() const { return text_; }
  // Counts every change of state or text: an observer compares it to see news.
  std::uint64_t changes() const { return changes_; }

 private:
  std::string name() const;
  void set(State s, std::string text);
  void back_off(std::int64_t now_ms);

  LineLink& link_;
  std::string peer_;
  State state_ = State::Closed;
  bool was_down_ = false;    // "is back" rather than "open" at the next answer
  bool said_open_ = false;   // the link has been said open since the last close
  int wait_ms_ = 0;
  std::int64_t last_now_ms_ = 0;
  std::int64_t next_try_ms_ = 0;
  std::string text_;
  std::uint64_t changes_ = 0;
};

}  // namespace tarvex
