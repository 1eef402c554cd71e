// The rotctld protocol served in front of the rotor link, so that other programs that
// speak it drive the tarvex controller (tarvex-cli rotctld holds the sockets). Each
// client line is one command, short ("P 123.4 45.6") or long ("\set_pos 123.4 45.6"):
//   P, set_pos AZ EL   point the rotor (the tracking cycle's position command)
//   p, get_pos         where it points (the controller's status report)
//   S, stop            stop both axes
//   K, park            the parking position ("Stormpos_*")
//   _, get_info        one line naming the program and the link
//   dump_state         the range the rotor takes
//   q, Q, quit         end the client's connection
// A command that sets something is answered "RPRT n" (0 done, negative an error); a
// query with its values one per line, or "RPRT n" when it failed. A punctuation
// character before the command asks for the extended answer: the command's long name
// with its arguments, every value as "Name: value", then "RPRT n", each ended by a line
// feed for "+" or by the character itself for any other.
//
// RotctldClients holds the connections of the clients and serves them side by side from
// one loop, so that a client that says nothing holds up no other.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui_sink.h"
#include "prefs/settings.h"
#include "rotor/link.h"
#include "rotor/rotctld_range.h"

namespace tarvex {

// The error numbers the server answers with.
inline constexpr int kRprtOk = 0;
inline constexpr int kRprtInvalid = -1;         // bad or missing arguments, unknown command
inline constexpr int kRprtNotImplemented = -4;  // a command of the protocol this rotor lacks
inline constexpr int kRprtIo = -6;              // the controller could not be reached

// The range reported and accepted for the rotor of `s`: an elevation-azimuth rotor
// that turns over the top ("Highpass_flip") takes azimuths from -90 (a flipped pass)
// and elevations to 180; otherwise 0..360 and 0..90.
RotctldRange served_range(const Settings& s);

class RotctldServer {
 public:
  // `link` is the controller link (opened when first needed, and again after it was
  // lost, at growing intervals); `info` is the get_info text.
  RotctldServer(LineLink& link, const Settings& s, UiSink& sink, std::string info);

  // Handles one line from a client (without its line end) and returns the answer
  // (empty for a blank or comment line); `quit` becomes true when the client asked to
  // end its connection.
  std::string handle_line(std::string_view line, bool& quit);

 private:
  bool link_ready();

  LineLink& link_;
  const Settings& s_;
  UiSink& sink_;
  std::string info_;
  bool link_down_ = false;
  int retry_wait_ms_ = 0;
  std::int64_t next_try_ms_ = 0;
  std::string text_;  // the last position command
};

// The clients of one RotctldServer, served together from one loop: a client that says
// nothing, sends slowly or goes away holds up no other. A client is dropped when it has
// sent no whole line for `idle_ms`, sends a line longer than `line_max`, or does not
// take its answers; beyond `max_clients` a new connection is closed at once.
struct RotctldClientLimits {
  int idle_ms = 60000;
  std::size_t max_clients = 128;
  std::size_t line_max = 1024;
};

class RotctldClients {
 public:
  using Say = std::function<void(const std::string&)>;

  // `listener` is a listening socket, owned by the caller; `say` gets one line per
  // client event ("client 127.0.0.1:4711 connected").
  RotctldClients(int listener, RotctldServer& server, RotctldClientLimits limits, Say say);
  ~RotctldClients();  // closes the clients' connections
  RotctldClients(const RotctldClients&) = delete;
  RotctldClients& operator=(const RotctldClients&) = delete;

  // Waits at most `wait_ms` for a connection or a line (less when a client's idle time
  // ends sooner), then takes what came and answers it. Returns early on a signal.
  void serve(int wait_ms);

  std::size_t client_count() const { return clients_.size(); }

 private:
  struct Client {
    int fd = -1;
    std::string who;
    std::string pending;       // received, not yet a whole line
    std::int64_t last_ms = 0;  // when its last whole line came (or it connected)
  };

  void accept_new();
  // False when the client is to be dropped.
  bool read_from(Client& c);

  int listener_;
  RotctldServer& server_;
  RotctldClientLimits limits_;
  Say say_;
  std::vector<Client> clients_;
};

}  // namespace tarvex
