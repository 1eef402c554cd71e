// The link keeper over loopback TCP, on a clock the test gives: one line per outage,
// the tries that follow it (at once after a loss, then after 1, 2, 4 ... seconds),
// counted by the connections a listener takes.
#include "rotor/link_keeper.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvex {
namespace {

// A free loopback port, and a listener on it when the test wants one.
class Port {
 public:
  Port() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = address(0);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    ::close(fd);  // nothing listens there now: a connection is refused
  }
  ~Port() { stop(); }
  int port() const { return port_; }
  void listen() {
    listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
    const int one = 1;
    ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a = address(port_);
    ASSERT_EQ(::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(listen_, 8), 0);
    ::fcntl(listen_, F_SETFL, O_NONBLOCK);
  }
  // Takes the connections made so far; returns how many.
  int accept_all() {
    int n = 0;
    for (int c; (c = ::accept(listen_, nullptr, nullptr)) >= 0; ++n) conns_.push_back(c);
    return n;
  }
  void hang_up_all() {
    for (int c : conns_) ::close(c);
    conns_.clear();
  }
  void stop() {
    hang_up_all();
    if (listen_ >= 0) ::close(listen_);
    listen_ = -1;
  }

 private:
  static sockaddr_in address(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    return a;
  }
  int port_ = 0;
  int listen_ = -1;
  std::vector<int> conns_;
};

class LinkKeeperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    link_.params.link_type = kLinkTcp;
    link_.params.tcp_host = "127.0.0.1";
    link_.params.tcp_port = port_.port();
    link_.set_read_wait_ms(50);
    keeper_.say = [this](const std::string& line) { said_.push_back(line); };
  }
  std::string name() const { return "tcp:127.0.0.1:" + std::to_string(port_.port()); }

  Port port_;
  LineLink link_;
  LinkKeeper keeper_{link_, "the controller"};
  std::vector<std::string> said_;
};

TEST_F(LinkKeeperTest, APeerThatIsNotThereIsSaidOnceAndTriedAfterGrowingWaits) {
  EXPECT_FALSE(keeper_.ensure(0));
  EXPECT_EQ(said_, std::vector<std::string>{"cannot open " + name() + ": connection refused; trying again until it opens"});
  EXPECT_TRUE(keeper_.down());
  EXPECT_EQ(keeper_.text(), "cannot open " + name() + ": connection refused");
  EXPECT_FALSE(keeper_.ensure(999));   // the first wait is a second
  EXPECT_FALSE(keeper_.ensure(1000));  // tried, refused again: nothing more is said
  EXPECT_EQ(said_.size(), 1u);
  // The peer comes up between two tries: the next one (two seconds on) finds it.
  port_.listen();
  EXPECT_FALSE(keeper_.ensure(2999));
  EXPECT_EQ(port_.accept_all(), 0);
  bool reopened = false;
  EXPECT_TRUE(keeper_.ensure(3000, &reopened));
  EXPECT_TRUE(reopened);
  EXPECT_EQ(port_.accept_all(), 1);
  EXPECT_EQ(said_.back(), "link " + name() + " is back");
  EXPECT_EQ(keeper_.state(), LinkKeeper::State::Open);
  // While it stays, nothing is opened again.
  EXPECT_TRUE(keeper_.ensure(3001, &reopened));
  EXPECT_FALSE(reopened);
  EXPECT_EQ(port_.accept_all(), 0);
  EXPECT_EQ(said_.size(), 2u);
}

TEST_F(LinkKeeperTest, ALostLinkIsSaidAndTriedAgainAtOnce) {
  port_.listen();
  ASSERT_TRUE(keeper_.ensure(0));
  EXPECT_EQ(said_, std::vector<std::string>{"link " + name() + " open"});
  ASSERT_EQ(port_.accept_all(), 1);
  // The controller restarts: the next look finds the connection closed and opens another.
  port_.hang_up_all();
  bool reopened = false;
  EXPECT_TRUE(keeper_.ensure(10, &reopened));
  EXPECT_TRUE(reopened);
  EXPECT_EQ(port_.accept_all(), 1);
  ASSERT_EQ(said_.size(), 3u);
  EXPECT_EQ(said_[1], "link " + name() + " lost (the controller closed the connection); reopening");
  EXPECT_EQ(said_[2], "link " + name() + " is back");
  // A write that fails: the same once more.
  keeper_.lost("a write failed");
  EXPECT_FALSE(link_.link_is_open());
  EXPECT_EQ(said_.back(), "link " + name() + " lost (a write failed); reopening");
  EXPECT_TRUE(keeper_.ensure(11));
  EXPECT_EQ(said_.back(), "link " + name() + " is back");
  // Closed by its owner: not kept, and the next opening is said as a first one.
  keeper_.close();
  EXPECT_EQ(keeper_.state(), LinkKeeper::State::Closed);
  EXPECT_EQ(keeper_.text(), name() + " closed");
  EXPECT_TRUE(keeper_.ensure(12));
  EXPECT_EQ(said_.back(), "link " + name() + " open");
}

TEST_F(LinkKeeperTest, APeerThatMustAnswerIsOpenOnlyOnceItHas) {
  keeper_.open_needs_answer = true;
  port_.listen();
  ASSERT_TRUE(keeper_.ensure(0));
  EXPECT_EQ(keeper_.state(), LinkKeeper::State::Connected);
  EXPECT_EQ(keeper_.text(), name() + " connected");
  EXPECT_TRUE(said_.empty());
  // It takes the connection and says nothing: said once, tried again at once, then only
  // after a second, two, ...
  keeper_.lost("no answer to 'f'");
  ASSERT_EQ(said_.size(), 1u);
  EXPECT_EQ(said_[0], "link " + name() + " lost (no answer to 'f'); reopening");
  ASSERT_TRUE(keeper_.ensure(0));
  keeper_.lost("no answer to 'f'");
  EXPECT_FALSE(keeper_.ensure(999));
  ASSERT_TRUE(keeper_.ensure(1000));
  keeper_.lost("no answer to 'f'");
  EXPECT_FALSE(keeper_.ensure(2999));
  ASSERT_TRUE(keeper_.ensure(3000));
  EXPECT_EQ(port_.accept_all(), 4);
  EXPECT_EQ(said_.size(), 1u);
  // Then it answers.
  keeper_.answered();
  EXPECT_EQ(said_.back(), "link " + name() + " is back");
  EXPECT_EQ(keeper_.state(), LinkKeeper::State::Open);
  keeper_.answered();
  EXPECT_EQ(said_.size(), 2u);
}

TEST_F(LinkKeeperTest, APortOfNothingIsNotTried) {
  link_.params.tcp_port = 0;
  EXPECT_FALSE(keeper_.ensure(0));
  EXPECT_EQ(keeper_.text(), "cannot open tcp:127.0.0.1:0: no port number");
}

}  // namespace
}  // namespace tarvex
