// Simulator engine: one thread polls the TCP listener, the current TCP client and the
// pseudo-terminal's controller side, splits what arrives into lines and answers each
// as the controller would, bending the answer as the faults ask.
#include "sim_engine.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace rotor_sim {

namespace {

// Enforced at the end of split_lines, after every complete line has been taken out of the buffer.
constexpr std::size_t kMaxLine = 4096;  // longer input is dropped up to its line end

// rfind starting at position 0 can only match at the start, so this is a prefix test.
bool starts_with(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }

// The format must take exactly two doubles, and the output is cut at 63 characters. For example,
// "[%.1f,%.1f]" with 52.1 and 5.2 gives "[52.1,5.2]".
std::string fmt(const char* f, double a, double b) {
  char buf[64];
  std::snprintf(buf, sizeof buf, f, a, b);
  return buf;
}

// Resets the descriptor to -1, so stop can run again, from a failed start and then from the
// destructor, without closing anything twice.
void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

// Starting preferences, in the order get_prefs lists them. "PREF:" lines change a value in place
// or append a new one.
Engine::Engine(Options options) : opt_(std::move(options)) {
  prefs_ = {{"speed", "10"}, {"limit", "350"}, {"ax_range", "-20,380"},
            {"ssid", "rotornet"}, {"hostname", "rotorctrl"}};
}

Engine::~Engine() { stop(); }

// fail records the errno text and then calls stop, which releases whatever was opened before the
// failing step.
bool Engine::start(std::string* error) {
  auto fail = [&](const std::string& what) {
    if (error) *error = what + ": " + std::strerror(errno);
    stop();
    return false;
  };
  // The wake pipe comes first because serve and write_all poll its read end. It is non-blocking so
  // the write in stop never blocks.
  if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) return fail("pipe");
  if (opt_.tcp_port >= 0) {
    listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listen_fd_ < 0) return fail("socket");
    int one = 1;
    ::setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    // Binds the loopback address only, so the simulator is reachable from this machine alone.
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(opt_.tcp_port));
    if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return fail("bind");
    if (::listen(listen_fd_, 4) != 0) return fail("listen");
    // getsockname learns the port the kernel picked when 0 was asked for.
    socklen_t len = sizeof addr;
    ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
  }
  if (opt_.pty) {
    master_fd_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_fd_ < 0 || ::grantpt(master_fd_) != 0 || ::unlockpt(master_fd_) != 0)
      return fail("posix_openpt");
    const char* name = ::ptsname(master_fd_);
    if (!name) return fail("ptsname");
    pty_path_ = name;
    // The keeper holds the terminal side open, so reads on the controller side do not end with EIO
    // while no client has the path open. Raw mode stops echo and line editing, so bytes arrive
    // unchanged and a lone '\r' reaches split_lines.
    keeper_fd_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (keeper_fd_ < 0) return fail("open pty");
    termios tio {};
    ::tcgetattr(keeper_fd_, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(keeper_fd_, TCSANOW, &tio);
    ::fcntl(master_fd_, F_SETFL, ::fcntl(master_fd_, F_GETFL) | O_NONBLOCK);
  }
  // The thread is started only after every descriptor is ready, so a failed start never has a
  // thread to join.
  thread_ = std::thread([this] { serve(); });
  return true;
}

// Wakes the thread through the pipe rather than waiting out the 200 ms poll, and also wakes a
// write_all that is waiting in poll. The thread is joined before any descriptor is closed, so it
// never uses a closed one.
void Engine::stop() {
  stopping_ = true;
  if (wake_[1] >= 0) {
    const char c = 'x';
    [[maybe_unused]] auto r = ::write(wake_[1], &c, 1);
  }
  if (thread_.joinable()) thread_.join();
  close_fd(client_fd_);
  close_fd(listen_fd_);
  close_fd(master_fd_);
  close_fd(keeper_fd_);
  close_fd(wake_[0]);
  close_fd(wake_[1]);
}

// handle_line copies the faults under the same mutex for each line, so a change applies from the
// next line on.
void Engine::set_faults(const Faults& f) {
  std::lock_guard lock(mu_);
  opt_.faults = f;
}

std::vector<std::string> Engine::received() const {
  std::lock_guard lock(mu_);
  return received_;
}

void Engine::clear_received() {
  std::lock_guard lock(mu_);
  received_.clear();
}

// True at most once per drop_every_ms, counted from when the connection was accepted or from the
// last drop. Example with 500: accepted at 0, a line at 300 ms gives false, and a line at 650 ms
// gives true and restarts the count at 650.
bool Engine::drop_due() {
  std::lock_guard lock(mu_);
  const int every = opt_.faults.drop_every_ms;
  const auto now = std::chrono::steady_clock::now();
  if (every <= 0 || now - last_drop_ < std::chrono::milliseconds(every)) return false;
  last_drop_ = now;
  return true;
}

int Engine::drops() const {
  std::lock_guard lock(mu_);
  return drops_;
}

std::vector<std::pair<std::string, std::string>> Engine::prefs() const {
  std::lock_guard lock(mu_);
  return prefs_;
}

// Each pass rebuilds the poll set, because accepting or dropping a client changes which
// descriptors are open. An index of -1 means that source is absent this pass.
void Engine::serve() {
  char buf[4096];
  while (!stopping_) {
    pollfd fds[4];
    int n = 0;
    fds[n++] = {wake_[0], POLLIN, 0};
    const int li = listen_fd_ >= 0 ? n : -1;
    if (li >= 0) fds[n++] = {listen_fd_, POLLIN, 0};
    const int ci = client_fd_ >= 0 ? n : -1;
    if (ci >= 0) fds[n++] = {client_fd_, POLLIN, 0};
    const int mi = master_fd_ >= 0 ? n : -1;
    if (mi >= 0) fds[n++] = {master_fd_, POLLIN, 0};
    // Uses a 200 ms timeout, so stopping_ is checked even if no byte arrives. An EINTR leaves
    // every revents at 0, and the loop simply goes round again.
    if (::poll(fds, static_cast<nfds_t>(n), 200) < 0 && errno != EINTR) break;
    // The wake byte is never read back; its arrival ends the loop for good.
    if (stopping_ || (fds[0].revents & POLLIN)) break;

    if (li >= 0 && (fds[li].revents & POLLIN)) {
      const int c = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c >= 0) {
        // The controller serves one connection at a time. What the old one still
        // holds (sent before its client went) is taken in first.
        if (client_fd_ >= 0) {
          // client_closing_ stops split_lines from scheduling a periodic drop on the old
          // connection while its data is drained.
          client_closing_ = true;
          for (ssize_t got; (got = ::recv(client_fd_, buf, sizeof buf, MSG_DONTWAIT)) > 0;) {
            tcp_buf_.append(buf, static_cast<std::size_t>(got));
            split_lines(client_fd_, tcp_buf_, tcp_skip_lf_, false);
          }
        }
        close_fd(client_fd_);
        client_fd_ = c;
        // Buffer, line-end state and drop timer all restart with the new client, so nothing from
        // the old connection spills into it.
        client_closing_ = false;
        tcp_buf_.clear();
        tcp_skip_lf_ = false;
        std::lock_guard lock(mu_);
        last_drop_ = std::chrono::steady_clock::now();
      }
      // The indexes ci and mi may refer to the closed client, so the loop polls again instead of
      // reading with them.
      continue;  // the poll set changed
    }
    struct Source {
      int index;
      int* fd;
      std::string* buf;
      bool* skip_lf;
      bool is_pty;
    };
    // TCP client and pty share one read path; each entry points at its own descriptor, buffer and
    // line-end flag.
    for (Source s : {Source{ci, &client_fd_, &tcp_buf_, &tcp_skip_lf_, false},
                     Source{mi, &master_fd_, &pty_buf_, &pty_skip_lf_, true}}) {
      // POLLHUP and POLLERR are included so an ended peer is seen through read returning 0 or an
      // error.
      if (s.index < 0 || *s.fd < 0 || !(fds[s.index].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      const ssize_t got = ::read(*s.fd, buf, sizeof buf);
      if (got <= 0) {
        if (got < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        // A pseudo-terminal reports EIO while nobody holds its terminal side; our
        // keeper holds it, so this is a real end. A TCP client has gone.
        if (!s.is_pty) close_fd(client_fd_);
        // A pty that ended is not closed here. It stays in the poll set and is only closed by a
        // drop fault.
        continue;
      }
      s.buf->append(buf, static_cast<std::size_t>(got));
      split_lines(*s.fd, *s.buf, *s.skip_lf, s.is_pty);
    }
  }
}

// A line ends with "\n", "\r\n" or a lone "\r" (a serial position format may end its
// command with a carriage return only).
void Engine::split_lines(int& fd, std::string& buf, bool& skip_lf, bool is_pty) {
  // fd is a reference to client_fd_ or master_fd_, so a drop inside handle_line sets it to -1 and
  // stops the loop at once.
  while (fd >= 0 && !buf.empty()) {
    // skip_lf carries over between reads. Example: "gs\r" yields "gs" with skip_lf set; a next
    // read of "\nversion\n" then drops the leading '\n' and yields "version".
    if (skip_lf) {
      skip_lf = false;
      if (buf.front() == '\n') {
        buf.erase(0, 1);
        continue;
      }
    }
    const std::size_t end = buf.find_first_of("\r\n");
    if (end == std::string::npos) break;
    std::string line = buf.substr(0, end);
    skip_lf = buf[end] == '\r';
    buf.erase(0, end + 1);
    handle_line(fd, line, is_pty);
    // The periodic drop comes right after a line has been handled: the controller
    // closes its side of the connection, and reads on until its client has closed its
    // own, so that every line written before the client saw the drop is in the log.
    if (!is_pty && fd >= 0 && fd == client_fd_ && !client_closing_ && drop_due()) {
      ::shutdown(fd, SHUT_WR);
      // Set so no second drop is scheduled while the client is still sending on this connection.
      client_closing_ = true;
      std::lock_guard lock(mu_);
      ++drops_;
    }
  }
  // A buffer longer than 4096 bytes with no line end is thrown away.
  if (buf.size() > kMaxLine) buf.clear();
}

// The on_line callback runs outside the mutex, so its I/O does not hold up set_faults or received.
// reply_for runs under the mutex because it changes state that prefs reads.
void Engine::handle_line(int fd, const std::string& line, bool is_pty) {
  Faults f;
  {
    std::lock_guard lock(mu_);
    received_.push_back(line);
    f = opt_.faults;
  }
  if (opt_.on_line) opt_.on_line(line);
  std::string reply;
  {
    std::lock_guard lock(mu_);
    reply = reply_for(line);
  }
  // A silent controller still records the line and applies the command's state change.
  if (f.silent) return;
  // Applied before the empty check, so commands that normally get no reply are flooded too.
  if (f.flood_bytes > 0) reply = std::string(f.flood_bytes, 'x');
  if (reply.empty()) return;
  if (f.no_end) {
    for (std::size_t p; (p = reply.find("END!\n")) != std::string::npos;) reply.erase(p, 5);
  }
  // The length comes from sizeof rather than from strlen, so the embedded zero byte is kept.
  if (f.garbage) {
    static const char junk[] = "\x01\xff\x00\x7f\xfe" "garbage=[,\x80\x81]\x1b[2J\r";
    reply = std::string(junk, sizeof junk - 1) + "\n" + reply;
  }
  // Blocks the serving thread, so other sources wait too.
  if (f.reply_delay_ms > 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(f.reply_delay_ms));
  // Sends the first half, rounded down, before dropping; an 11-byte reply sends 5 bytes.
  if (f.drop_mid_reply) {
    write_all(fd, reply.data(), reply.size() / 2);
    drop(fd, is_pty);
    return;
  }
  // A 70-byte reply with N = 30 goes out as 30, 30 and 10 bytes, with a pause after each piece,
  // the last included.
  if (f.fragment_bytes > 0) {
    for (std::size_t at = 0; at < reply.size() && !stopping_;
         at += static_cast<std::size_t>(f.fragment_bytes)) {
      const std::size_t len = std::min(reply.size() - at, static_cast<std::size_t>(f.fragment_bytes));
      if (!write_all(fd, reply.data() + at, len)) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(f.fragment_pause_ms));
    }
    return;
  }
  write_all(fd, reply.data(), reply.size());
}

// For TCP, it closes only if fd is still the current client. For the pty, closing the controller
// side removes it from the poll set for the rest of the run.
void Engine::drop(int fd, bool is_pty) {
  if (!is_pty) {
    if (fd == client_fd_) close_fd(client_fd_);
    return;
  }
  // The serial cable is pulled: the terminal side sees a hang-up.
  close_fd(master_fd_);
}

// MSG_NOSIGNAL turns a write to a closed socket into an error instead of SIGPIPE. ENOTSOCK marks
// the pty, which gets a plain write instead. A full buffer is waited out in polls of up to 100 ms
// each, for at most 30 s. stop ends the wait early, and then false is returned.
bool Engine::write_all(int fd, const char* data, std::size_t size) {
  std::size_t done = 0;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (done < size && !stopping_) {
    const ssize_t n = ::send(fd, data + done, size - done, MSG_NOSIGNAL | MSG_DONTWAIT);
    ssize_t w = n;
    if (n < 0 && errno == ENOTSOCK) w = ::write(fd, data + done, size - done);
    if (w > 0) {
      done += static_cast<std::size_t>(w);
      continue;
    }
    if (w < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return false;
    if (std::chrono::steady_clock::now() > give_up) return false;
    pollfd p[2] = {{fd, POLLOUT, 0}, {wake_[0], POLLIN, 0}};
    ::poll(p, 2, 100);
  }
  return done == size;
}

// Called with mu_ held. Exact commands are matched before prefixes, and an unknown or reply-less
// command gives an empty string, so nothing is sent.
std::string Engine::reply_for(const std::string& line) {
  auto value_after = [&](const char* key) { return line.substr(std::strlen(key)); };
  if (line == "request_id") return "ID: rotorctrl\n";
  if (line == "version") return "VERS: tarvex rotor simulator\nVERS: Release 1.7.3\n";
  if (line == "cal") {
    cal_ax_ = cal_ey_ = 4;
    cnt_ax_ = 1200;
    cnt_ey_ = 800;
    return {};
  }
  // The status line is repeated status_lines times; with 0, the reply is empty and nothing is
  // sent.
  if (line == "gs") {
    std::string out;
    char buf[128];
    std::snprintf(buf, sizeof buf, "STAT: ax=%d ey=%d cntax=%d cntey=%d\n", cal_ax_, cal_ey_,
                  cnt_ax_, cnt_ey_);
    if (opt_.faults.bad_numbers) std::snprintf(buf, sizeof buf, "STAT: ax=4 ey=4 cntax=99999999999 cntey=0\n");
    for (int i = 0; i < opt_.faults.status_lines; ++i) out += buf;
    return out;
  }
  if (line == "gc")
    return "SPEC: tarvex rotor simulator\nSPEC: Release 1.7.3\nSPEC: ax range -20..380\n"
           "SPEC: ey range -20..200\nSPEC: max speed 100\nEND!\n";
  if (line == "get_prefs") {
    std::string out;
    for (const auto& [k, v] : prefs_) out += "PREF: " + k + "=" + v + "\n";
    return out + "END!\n";
  }
  // The item starts after the first space, so "PREF: " and "!PREF: " parse alike. A line without
  // '=' is ignored.
  if (starts_with(line, "PREF: ") || starts_with(line, "!PREF: ")) {
    const std::string item = line.substr(line.find(' ') + 1);
    const auto eq = item.find('=');
    if (eq == std::string::npos) return {};
    const std::string name = item.substr(0, eq), value = item.substr(eq + 1);
    for (auto& [k, v] : prefs_)
      if (k == name) {
        v = value;
        return {};
      }
    prefs_.emplace_back(name, value);
    return {};
  }
  if (starts_with(line, "a ")) {
    speed_a_ = std::atoi(line.c_str() + 2);
    return {};
  }
  if (starts_with(line, "b ")) {
    speed_b_ = std::atoi(line.c_str() + 2);
    return {};
  }
  // fixed_time wins over the clock. Otherwise UTC is used, written with an underscore so the item
  // holds no space.
  if (line == "get_ctrldata") {
    std::string when = opt_.fixed_time;
    if (when.empty()) {
      const std::time_t t = std::time(nullptr);
      std::tm tm {};
      ::gmtime_r(&t, &tm);
      char buf[32];
      std::strftime(buf, sizeof buf, "%Y-%m-%d_%H:%M:%S", &tm);
      when = buf;
    }
    // Lines stay under the 100 characters of a protocol line.
    if (opt_.faults.bad_numbers)
      return "subsat=[nan,inf] pos=[123.4,45.6] spd=[12.7,-3.2]\ntime=" + when + " height=1e999\n";
    return "subsat=" + fmt("[%.1f,%.1f]", 52.1, 5.2) + " pos=" + fmt("[%.1f,%.1f]", 123.4, 45.6) +
           " req=" + fmt("[%.1f,%.1f]", req_a_, req_b_) + " spd=[12.7,-3.2]\n" +
           "xy=[30.0,60.0] ae=[123.4,45.6] ax/ey=[123.4,45.6] ew=" + std::to_string(ew_) + "\n" +
           "time=" + when + " height=812.5\n";
  }
  if (line == "get_pos")
    return opt_.faults.bad_numbers ? "subsat=[nan,inf]\n" : "subsat=" + fmt("[%.1f,%.1f]", 52.1, 5.2) + "\n";
  if (line == "run_calc=1" || line == "run_calc=0") {
    run_calc_ = line.back() == '1';
    return {};
  }
  if (starts_with(line, "upload_time=")) {
    upload_time_ = value_after("upload_time=");
    return {};
  }
  if (starts_with(line, "upload_refpos=")) {
    // Parsing starts at offset 14, the length of "upload_refpos=".
    std::sscanf(line.c_str() + 14, "%f,%f", &ref_lat_, &ref_lon_);
    return {};
  }
  if (line == "download_refpos") return "refpos=" + fmt("[%.1f,%.1f]", ref_lat_, ref_lon_) + "\n";
  if (line == "download_wifiinfo") return "IP: 192.168.4.1\nPWR: -61 dBm\nPWR: channel 6\n";
  if (starts_with(line, "gotopos=")) {
    // Parsing starts at offset 8, the length of "gotopos=".
    std::sscanf(line.c_str() + 8, "%d,%f,%f", &ew_, &req_a_, &req_b_);
    return {};
  }
  static const char* kKepNames[] = {"satname",     "epoch_year", "epoch_day", "decay_rate",
                                    "bstar",       "inclination", "raan",     "eccentricity",
                                    "perigee",     "anomaly",    "motion"};
  // Element items are kept in order of first arrival; sending a name again replaces its value in
  // place.
  for (const char* name : kKepNames) {
    const std::string key = std::string(name) + "=";
    if (!starts_with(line, key.c_str())) continue;
    for (auto& [k, v] : keplers_)
      if (k == name) {
        v = line.substr(key.size());
        return {};
      }
    keplers_.emplace_back(name, line.substr(key.size()));
    return {};
  }
  if (line == "download_keplers") {
    // With N = 2, the first two downloads are wrong and the third is right; with -1, every
    // download is wrong.
    const bool wrong = opt_.faults.wrong_kepler < 0 || wrong_keplers_given_ < opt_.faults.wrong_kepler;
    if (wrong) ++wrong_keplers_given_;
    std::string out;
    for (const auto& [k, v] : keplers_) {
      if (wrong && k == "inclination") {
        char buf[64];
        // The wrong value is rewritten with "%f", so "98.7" comes back as "98.800000".
        std::snprintf(buf, sizeof buf, "%f", std::atof(v.c_str()) + 0.1);
        out += k + "=" + buf + "\n";
      } else {
        out += k + "=" + v + "\n";
      }
    }
    return out;
  }
  return {};
}

}  // namespace rotor_sim
