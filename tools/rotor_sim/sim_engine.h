// The rotor controller simulator: the controller side of the text protocol over TCP on
// loopback and over a pseudo-terminal pair, with faults on request. The tests run it
// in a thread of their own process; rotor_sim (main.cpp) runs it for users who want
// to try tarvex without hardware.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace rotor_sim {

// How the simulator misbehaves; the default is a well-behaved controller.
struct Faults {
  int fragment_bytes = 0;      // > 0: replies go out in pieces of this many bytes ...
  int fragment_pause_ms = 30;  // ... with this pause between them
  int reply_delay_ms = 0;      // pause before each reply
  bool no_end = false;         // leave out the "END!" lines
  bool garbage = false;        // a line of binary garbage before each reply
  std::size_t flood_bytes = 0; // > 0: answer every command with this many bytes and no line end
  bool drop_mid_reply = false; // send half of a reply, then drop the connection
  bool silent = false;         // never answer
  int status_lines = 1;        // lines of a "gs" reply
  bool bad_numbers = false;    // numbers no controller should send: a sub-point [nan,inf],
                               // an infinite height, a status count beyond an int
  int wrong_kepler = 0;        // element read-backs with a wrong inclination (+0.1 degree):
                               // the first N; -1 every one
  int drop_every_ms = 0;       // > 0: the controller closes the TCP connection after the
                               // first line handled this long after it was made, reading
                               // on until the client has closed it too
};

struct Options {
  int tcp_port = -1;            // -1 no TCP; 0 any free port
  bool pty = false;             // make a pseudo-terminal pair
  std::string fixed_time;       // the "time" item; empty: the current UTC time
  Faults faults;
  std::function<void(const std::string&)> on_line;  // every line received
};

class Engine {
 public:
  explicit Engine(Options options);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // Opens the listener and the pseudo-terminal and starts serving in a thread. False
  // with a reason when something could not be set up.
  bool start(std::string* error);
  void stop();

  int tcp_port() const { return port_; }
  const std::string& pty_path() const { return pty_path_; }

  void set_faults(const Faults& f);
  std::vector<std::string> received() const;
  void clear_received();
  // Connections dropped by the drop_every_ms fault.
  int drops() const;
  // The controller's settings as "name=value", in their order.
  std::vector<std::pair<std::string, std::string>> prefs() const;

 private:
  void serve();
  void handle_line(int fd, const std::string& line, bool is_pty);
  std::string reply_for(const std::string& line);
  bool send_reply(int fd, const std::string& text, bool is_pty);
  bool write_all(int fd, const char* data, std::size_t size);
  void drop(int fd, bool is_pty);
  void split_lines(int& fd, std::string& buf, bool& skip_lf, bool is_pty);
  bool drop_due();

  Options opt_;
  mutable std::mutex mu_;
  std::vector<std::string> received_;
  std::thread thread_;
  std::atomic<bool> stopping_{false};
  int wake_[2] = {-1, -1};
  int listen_fd_ = -1;
  int client_fd_ = -1;
  bool client_closing_ = false;  // a periodic drop has closed our side of it
  int master_fd_ = -1;
  int keeper_fd_ = -1;  // our own hold on the terminal side, so the pair outlives its users
  int port_ = -1;
  std::string pty_path_;
  std::string tcp_buf_, pty_buf_;
  bool tcp_skip_lf_ = false, pty_skip_lf_ = false;  // a "\r" ended the last line
  std::chrono::steady_clock::time_point last_drop_;

  // Controller state
  int cal_ax_ = 0, cal_ey_ = 0, cnt_ax_ = 0, cnt_ey_ = 0;
  int speed_a_ = 0, speed_b_ = 0;
  bool run_calc_ = false;
  float req_a_ = 123.5f, req_b_ = 45.7f;
  int ew_ = 1;
  float ref_lat_ = 52.0f, ref_lon_ = 5.0f;
  std::string upload_time_;
  std::vector<std::pair<std::string, std::string>> keplers_;
  int wrong_keplers_given_ = 0;
  int drops_ = 0;
  std::vector<std::pair<std::string, std::string>> prefs_;
};

}  // namespace rotor_sim
