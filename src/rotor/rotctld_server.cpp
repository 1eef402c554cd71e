// The server side of the rotctld protocol. Client lines are untrusted: numbers are
// taken only when the whole word is a finite number, every answer is built from the
// server's own texts and numbers, and nothing a client sends reaches the controller
// except as one of the position, stop and status commands.
#include "rotor/rotctld_server.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

#include "platform/numbers.h"
#include "platform/socket.h"
#include "platform/strformat.h"
#include "platform/timing.h"
#include "rotor/rotor_drive.h"

namespace tarvex {
namespace {

// What each protocol word leads to in handle_line's switch; Unsupported marks words of the
// protocol that get RPRT -4 rather than the -1 of an unknown word.
enum class Cmd { SetPos, GetPos, Stop, Park, Info, DumpState, Quit, Unsupported };

struct CmdName {
  char short_name;  // 0: long name only
  const char* long_name;
  Cmd cmd;
};

// find_command scans this table in order and takes the first match, so 'q' and 'Q' both reach
// Quit. An entry with short name 0 is reached only by its long name, because handle_line refuses
// any line holding a NUL.
constexpr CmdName kCommands[] = {
    {'P', "set_pos", Cmd::SetPos},       {'p', "get_pos", Cmd::GetPos},
    {'S', "stop", Cmd::Stop},            {'K', "park", Cmd::Park},
    {'_', "get_info", Cmd::Info},        {0, "dump_state", Cmd::DumpState},
    {'q', "quit", Cmd::Quit},            {'Q', "quit", Cmd::Quit},
    // The rest of the protocol: known, but not something this rotor does.
    {'M', "move", Cmd::Unsupported},     {'C', "set_conf", Cmd::Unsupported},
    {'R', "reset", Cmd::Unsupported},    {'w', "send_cmd", Cmd::Unsupported},
    {'1', "dump_caps", Cmd::Unsupported}, {'L', "lonlat2loc", Cmd::Unsupported},
    {'l', "loc2lonlat", Cmd::Unsupported}, {'D', "dms2dec", Cmd::Unsupported},
    {'d', "dec2dms", Cmd::Unsupported},  {'E', "dmmm2dec", Cmd::Unsupported},
    {'e', "dec2dmmm", Cmd::Unsupported}, {'B', "qrb", Cmd::Unsupported},
    {'A', "a_sp2a_lp", Cmd::Unsupported}, {'a', "d_sp2d_lp", Cmd::Unsupported},
    {0, "pause", Cmd::Unsupported},
};

// One leading backslash is dropped, so "\set_pos" and "set_pos" match alike, and "\P" becomes "P"
// and so SetPos. An empty word matches nothing, since no long name is empty and its size is not 1.
const CmdName* find_command(std::string_view word) {
  if (!word.empty() && word.front() == '\\') word.remove_prefix(1);
  for (const CmdName& c : kCommands) {
    if (word == c.long_name) return &c;
    if (word.size() == 1 && c.short_name == word.front()) return &c;
  }
  return nullptr;
}

std::vector<std::string_view> split_words(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  // At most 8 words are kept; anything after the eighth is never looked at, which no command here
  // needs.
  while (i < s.size() && out.size() < 8) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    const std::size_t start = i;
    while (i < s.size() && s[i] != ' ' && s[i] != '\t') ++i;
    if (i > start) out.push_back(s.substr(start, i - start));
  }
  return out;
}

std::optional<double> finite_number(std::string_view word) {
  const std::optional<double> v = parse_double(word);
  // Besides what parse_double refuses, NaN and the infinities are turned away, so "nan" or "inf"
  // never becomes an angle.
  if (!v || !std::isfinite(*v)) return std::nullopt;
  return v;
}

// An answer in either protocol.
class Answer {
 public:
  Answer(bool extended, char sep) : extended_(extended), sep_(sep) {}
  // Only the extended protocol echoes the command, e.g. "set_pos: 90 45" followed by the
  // separator; a query with no arguments gives "get_pos:".
  void header(std::string_view long_name, const std::vector<std::string_view>& args) {
    if (!extended_) return;
    text_.append(long_name).append(":");
    for (const std::string_view a : args) text_.append(" ").append(a);
    text_ += sep_;
  }
  void value(std::string_view name, const std::string& v) {
    if (extended_) text_.append(name).append(": ").append(v) += sep_;
    else text_.append(v) += '\n';
  }
  // A line as it is, in either protocol.
  void raw(std::string_view line) { text_.append(line) += extended_ ? sep_ : '\n'; }
  // A set command's end, or a query's failure; a query that succeeded ends with
  // "RPRT 0" only in the extended protocol.
  void report(int code, bool query) {
    // Plain "p" answers with its two angle lines only, while "+p" ends with "RPRT 0"; a failed
    // query ends with RPRT in both protocols.
    if (extended_ || !query || code != kRprtOk) text_ += strprintf("RPRT %d", code) + (extended_ ? sep_ : '\n');
  }
  std::string take() {
    // With a separator other than a line feed the whole answer is one line, e.g. ";p" gives
    // "get_pos:;Azimuth: …;Elevation: …;RPRT 0;" and then a line feed.
    if (extended_ && sep_ != '\n') text_ += '\n';  // one line, ended as every line is
    return std::move(text_);
  }

 private:
  bool extended_;
  char sep_;
  std::string text_;
};

std::string angle_text(double v) { return strprintf("%.6f", v); }

}  // namespace

RotctldRange served_range(const Settings& s) {
  RotctldRange r;
  // Always known, so a client's dump_state always carries a usable range.
  r.known = true;
  // Only a non-X-Y rotor with Highpass_flip gets the widened range. For example, flip on and not
  // X-Y gives azimuth -90..360 and elevation 0..180; an X-Y mount gives 0..360 and 0..90.
  const bool flips = s.highpass_flip && !s.rotortype_xy;
  r.min_az = flips ? -90 : 0;
  r.max_az = 360;
  r.min_el = 0;
  r.max_el = flips ? 180 : 90;
  return r;
}

RotctldServer::RotctldServer(LineLink& link, const Settings& s, UiSink& sink, std::string info)
    : link_(link), s_(s), sink_(sink), info_(std::move(info)) {}

bool RotctldServer::link_ready() {
  // An open link that has died is closed and retried at once, because next_try_ms_ is set to 0.
  if (link_.link_is_open()) {
    if (link_.link_alive()) return true;
    link_.link_close();
    sink_.diag("the controller link was lost; opening it again\n");
    link_down_ = true;
    next_try_ms_ = 0;
  }
  const std::int64_t now = monotonic_ms();
  if (now < next_try_ms_) return false;
  if (link_.link_open() == 0) {
    if (link_down_) sink_.diag("the controller link is back\n");
    link_down_ = false;
    retry_wait_ms_ = 0;
    return true;
  }
  link_.link_close();
  // Logged only on the first failure, so a long outage writes one line and "is back" marks its
  // end.
  if (!link_down_) sink_.diag("cannot open the controller link; answering RPRT -6 until it opens\n");
  link_down_ = true;
  // The back-off doubles from 1 s to a cap of 60 s: 1000, 2000, 4000, … 32000, then 60000.
  // Commands arriving before next_try_ms_ get RPRT -6 without touching the link.
  retry_wait_ms_ = retry_wait_ms_ == 0 ? 1000 : std::min(retry_wait_ms_ * 2, 60000);
  next_try_ms_ = now + retry_wait_ms_;
  return false;
}

std::string RotctldServer::handle_line(std::string_view line, bool& quit) {
  quit = false;
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  // Trimming first means a CRLF line and a line of blanks are handled alike; "#" lines are
  // comments and get no answer.
  if (line.empty() || line.front() == '#') return {};
  // No command holds a NUL or another control byte (tabs separate words): such a line
  // is garbage, however short, and must not be read as the command it cuts to.
  for (const char ch : line) {
    const auto b = static_cast<unsigned char>(ch);
    if ((b < 0x20 && ch != '\t') || b == 0x7f) {
      // The answer is plain here because the extended marker has not been read yet.
      Answer bad(false, '\n');
      bad.report(kRprtInvalid, false);
      return bad.take();
    }
  }
  bool extended = false;
  char sep = '\n';
  const unsigned char first = static_cast<unsigned char>(line.front());
  // Any punctuation starts the extended protocol except '\' (the long-name prefix), '?' and '_'
  // (get_info's short name). "+" separates with line feeds; any other marker, e.g. ';', separates
  // with itself.
  if (std::ispunct(first) && first != '\\' && first != '?' && first != '_') {
    extended = true;
    sep = first == '+' ? '\n' : static_cast<char>(first);
    line.remove_prefix(1);
  }
  std::vector<std::string_view> words = split_words(line);
  // A line holding only the marker gives no words and no answer.
  if (words.empty()) return {};
  // A short command may be followed by its arguments without a blank ("P90 45").
  const CmdName* c = find_command(words[0]);
  // This is tried only when the whole word is unknown and has no backslash. "P90 45" gives "P90",
  // which is unknown, so "P" is looked up and the words become {"P", "90", "45"}. If the first
  // character is unknown too, c stays null and the line gets RPRT -1.
  if (!c && words[0].front() != '\\' && (c = find_command(words[0].substr(0, 1))) && c->short_name) {
    words.insert(words.begin() + 1, words[0].substr(1));
    words[0] = words[0].substr(0, 1);
  }
  Answer a(extended, sep);
  if (!c) {
    a.report(kRprtInvalid, false);
    return a.take();
  }
  const std::vector<std::string_view> args(words.begin() + 1, words.end());
  a.header(c->long_name, args);
  switch (c->cmd) {
    // Quit answers nothing, even in the extended protocol; the caller ends the connection.
    case Cmd::Quit:
      quit = true;
      return {};
    case Cmd::Unsupported:
      a.report(kRprtNotImplemented, false);
      break;
    case Cmd::Info:
      a.value("Info", info_);
      a.report(kRprtOk, true);
      break;
    case Cmd::DumpState: {
      // This is the same range SetPos checks against, so what a client reads here is exactly what
      // it may send.
      const RotctldRange r = served_range(s_);
      // Protocol version and model first, then the range, as rotctl's network model reads it.
      a.raw("1");
      a.raw("1");
      a.raw(strprintf("min_az=%.6f", r.min_az));
      a.raw(strprintf("max_az=%.6f", r.max_az));
      a.raw(strprintf("min_el=%.6f", r.min_el));
      a.raw(strprintf("max_el=%.6f", r.max_el));
      a.raw("south_zero=0");
      a.raw("rot_type=AzEl");
      a.raw("done");
      a.report(kRprtOk, true);
      break;
    }
    case Cmd::SetPos: {
      // Fewer than two arguments is invalid; arguments after the second are ignored.
      const std::optional<double> az = args.size() >= 2 ? finite_number(args[0]) : std::nullopt;
      const std::optional<double> el = args.size() >= 2 ? finite_number(args[1]) : std::nullopt;
      // Outside the range dump_state reports is refused, as a rotctld daemon refuses it:
      // a client that sends 1e308 has lost track, and no turn of the rotor mends that.
      const RotctldRange r = served_range(s_);
      // value_or only gives the comparisons a number, because !az is tested first.
      const double azim = az.value_or(0);
      if (!az || !el || azim < r.min_az || azim > r.max_az || *el < r.min_el || *el > r.max_el) {
        a.report(kRprtInvalid, false);
        break;
      }
      // The command goes out only once the link is ready, and a write result above 0 counts as
      // sent. text_ keeps the command between calls; a failure either way answers RPRT -6.
      const bool sent = link_ready() && send_position(link_, s_, direction_command(AzEl{azim, *el}, s_), text_) > 0;
      a.report(sent ? kRprtOk : kRprtIo, false);
      break;
    }
    case Cmd::GetPos: {
      // When the link is down, no status is asked for and the query fails with RPRT -6 and no
      // values.
      const std::optional<AzEl> pos = link_ready() ? read_rotor_position(link_, s_, sink_) : std::nullopt;
      if (pos) {
        a.value("Azimuth", angle_text(pos->azim));
        a.value("Elevation", angle_text(pos->elev));
      }
      a.report(pos ? kRprtOk : kRprtIo, true);
      break;
    }
    case Cmd::Stop:
      a.report(link_ready() && stop_rotor(link_) ? kRprtOk : kRprtIo, false);
      break;
    case Cmd::Park:
      // Parking goes through the same send path as set_pos, with the Stormpos settings in place of
      // a client's angles.
      a.report(link_ready() && send_position(link_, s_, parking_command(s_), text_) > 0 ? kRprtOk : kRprtIo,
               false);
      break;
  }
  return a.take();
}

RotctldClients::RotctldClients(int listener, RotctldServer& server, RotctldClientLimits limits, Say say)
    : listener_(listener), server_(server), limits_(limits), say_(std::move(say)) {}

RotctldClients::~RotctldClients() {
  // Only the clients' sockets are closed; the listener stays the caller's.
  for (const Client& c : clients_) socket_close(c.fd);
}

void RotctldClients::accept_new() {
  std::string who;
  const int fd = socket_accept(listener_, who);
  if (fd < 0) return;
  // A connection beyond the limit is accepted and closed at once, so that client sees its
  // connection end.
  if (clients_.size() >= limits_.max_clients) {
    socket_close(fd);
    say_("client " + who + " refused: " + std::to_string(limits_.max_clients) + " clients are connected");
    return;
  }
  say_("client " + who + " connected");
  // last_ms starts at the connect time, so a client that never sends a line is dropped after
  // idle_ms.
  clients_.push_back(Client{fd, who, {}, monotonic_ms()});
}

bool RotctldClients::read_from(Client& c) {
  char chunk[4096];
  const long n = socket_recv(c.fd, chunk, sizeof chunk);
  // No data yet is not an end; 0 (the peer closed) or another error drops the client.
  if (n < 0 && socket_would_block()) return true;
  if (n <= 0) {
    say_("client " + c.who + " went away" + (c.pending.empty() ? "" : " in the middle of a line"));
    return false;
  }
  c.pending.append(chunk, static_cast<std::size_t>(n));
  std::size_t start = 0;
  // Each whole line is handled in order, and each refreshes last_ms. A quit or a failed send
  // returns at once, leaving later lines of the same read unhandled.
  for (std::size_t nl; (nl = c.pending.find('\n', start)) != std::string::npos; start = nl + 1) {
    c.last_ms = monotonic_ms();
    bool quit = false;
    const std::string answer = server_.handle_line(
        std::string_view(c.pending).substr(start, std::min(nl - start, limits_.line_max)), quit);
    if (quit) {
      say_("client " + c.who + " quit");
      return false;
    }
    if (!answer.empty() && socket_send_all(c.fd, answer) < 0) {
      say_("client " + c.who + " does not take its answers; dropped");
      return false;
    }
  }
  // Only the unfinished tail stays for the next read.
  c.pending.erase(0, start);
  // A tail with no line end that is already over line_max can never become a line that is kept, so
  // the client is dropped.
  if (c.pending.size() > limits_.line_max) {
    say_("client " + c.who + " sent more than " + std::to_string(limits_.line_max) +
         " bytes without a line end; dropped");
    return false;
  }
  return true;
}

void RotctldClients::serve(int wait_ms) {
  // Wake no later than the first client's idle time ends.
  const std::int64_t now = monotonic_ms();
  std::int64_t wait = wait_ms;
  // The wait ends no later than the first idle deadline. With wait_ms 1000 and a client last heard
  // 59500 ms ago under a 60000 ms limit, the wait is 500; a negative value is clamped to 0 below.
  for (const Client& c : clients_) wait = std::min(wait, c.last_ms + limits_.idle_ms - now);
  std::vector<int> fds{listener_};
  for (const Client& c : clients_) fds.push_back(c.fd);
  std::vector<bool> ready;
  // On an error or a signal nothing is read and no one is dropped this round.
  if (socket_wait_any(fds, static_cast<int>(std::max<std::int64_t>(wait, 0)), ready) < 0) return;
  // ready has one entry for the listener and one per client present before the wait, so a client
  // appended by accept_new must not index it.
  const std::size_t known = clients_.size();  // accept_new appends after these
  if (ready[0]) accept_new();
  std::vector<Client> kept;
  kept.reserve(clients_.size());
  const std::int64_t after = monotonic_ms();
  for (std::size_t i = 0; i < clients_.size(); ++i) {
    Client& c = clients_[i];
    bool keep = true;
    if (i < known && ready[i + 1]) keep = read_from(c);
    // The idle time is measured after the wait, so a client read just now, whose lines refreshed
    // last_ms, is kept.
    if (keep && after - c.last_ms >= limits_.idle_ms) {
      say_("client " + c.who + " sent no command for " + std::to_string(limits_.idle_ms / 1000) + " s; dropped");
      keep = false;
    }
    if (keep) kept.push_back(std::move(c));
    else socket_close(c.fd);
  }
  clients_ = std::move(kept);
}

}  // namespace tarvex
