// A failure is said once per outage: "cannot open" or "lost" when the link goes, "is
// back" when it answers again, nothing in between however many tries fail.
#include "rotor/link_keeper.h"

#include <utility>

namespace tarvex {

LinkKeeper::LinkKeeper(LineLink& link, std::string peer) : link_(link), peer_(std::move(peer)) {}

std::string LinkKeeper::name() const { return describe ? describe() : link_description(link_.params); }

void LinkKeeper::set(State s, std::string text) {
  if (s == state_ && text == text_) return;
  state_ = s;
  text_ = std::move(text);
  ++changes_;
}

void LinkKeeper::back_off(std::int64_t now_ms) {
  wait_ms_ = link_retry_wait_ms(wait_ms_);
  next_try_ms_ = now_ms + wait_ms_;
}

bool LinkKeeper::ensure(std::int64_t now_ms, bool* reopened, bool no_wait) {
  last_now_ms_ = now_ms;
  if (reopened) *reopened = false;
  if (link_.link_is_open()) {
    if (link_.link_alive()) return true;
    // A rotctld daemon stands between the rotor and the program, whoever asked for it.
    lost((link_.params.link_type == kLinkRotctld ? std::string("the daemon") : peer_) + " closed the connection");
  }
  if (now_ms < next_try_ms_ && !no_wait) return false;
  const std::string what = name();
  const LinkParams& p = link_.params;
  std::string why;
  bool ok = false;
  if ((p.link_type == kLinkTcp && p.tcp_port <= 0) || (p.link_type == kLinkRotctld && p.rotctld_port <= 0)) {
    why = "no port number";
  } else if (link_.link_open() == 0) {
    ok = true;
  } else {
    why = p.link_type == kLinkSerial ? link_.serial_error() : link_.tcp_error();
  }
  if (ok) {
    if (reopened) *reopened = true;
    if (open_needs_answer) set(State::Connected, what + " connected");
    else answered();
    return true;
  }
  link_.link_close();
  if (!was_down_) {
    const std::string text = "cannot open " + what + (why.empty() ? "" : ": " + why);
    if (say) say(text + "; trying again until it opens");
    set(State::Down, text);
  } else {
    set(State::Down, text_);
  }
  was_down_ = true;
  back_off(now_ms);
  return false;
}

void LinkKeeper::lost(const std::string& why) {
  link_.link_close();
  if (!was_down_) {
    set(State::Down, name() + " lost (" + why + ")");
    if (say) say("link " + text_ + "; reopening");
    was_down_ = true;
    // The first try again comes at once: most losses are a peer that restarted.
    next_try_ms_ = 0;
    return;
  }
  // Lost again before it ever answered (a peer that takes the connection and says
  // nothing): wait longer each time, so that it costs a read wait only now and then.
  set(State::Down, text_);
  back_off(last_now_ms_);
}

void LinkKeeper::answered() {
  if (state_ == State::Open && !was_down_ && said_open_) return;
  const std::string text = name() + (was_down_ ? " is back" : " open");
  if (say) say("link " + text);
  was_down_ = false;
  said_open_ = true;
  wait_ms_ = 0;
  set(State::Open, text);
}

void LinkKeeper::close() {
  if (link_.link_is_open()) link_.link_close();
  was_down_ = false;
  said_open_ = false;
  wait_ms_ = 0;
  next_try_ms_ = 0;
  const std::string what = name();
  set(State::Closed, state_ == State::Closed && text_.empty() ? std::string() : what + " closed");
}

void LinkKeeper::opened() {
  was_down_ = false;
  said_open_ = true;
  wait_ms_ = 0;
  next_try_ms_ = 0;
  set(State::Open, name() + " open");
}

}  // namespace tarvex
