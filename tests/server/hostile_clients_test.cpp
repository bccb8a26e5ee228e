// The server under clients that try to keep it from the class, over real loopback sockets: slow and
// silent connections, clients that never read, one machine opening all it can, a start without
// descriptors to serve with. Every test is bounded and stops by itself.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "raw_client.h"
#include "server/web_server.h"
#include "test_folder.h"

namespace kvizor::server {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const MimeTypes& TestTypes() {
  static const MimeTypes types(std::unordered_map<std::string, std::string>{{".htm", "text/html"}, {".jpg", "image/jpeg"}});
  return types;
}

// A connection from a chosen loopback address (127.0.0.N), as another machine of the class would come.
int ConnectFrom(const char* source, int port, int receiveBuffer = 0) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  // Small, so that a client that does not read holds little of the kernel's memory.
  if (receiveBuffer > 0) ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
  sockaddr_in from{};
  from.sin_family = AF_INET;
  ::inet_pton(AF_INET, source, &from.sin_addr);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<std::uint16_t>(port));
  ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
      ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// How many of these connections the server has closed (end of file or reset) by now.
std::size_t ClosedByServer(const int* begin, const int* end) {
  std::size_t closed = 0;
  char buf[4096];
  for (const int* fd = begin; fd != end; ++fd) {
    pollfd p{*fd, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0) continue;
    ssize_t n = ::recv(*fd, buf, sizeof buf, MSG_DONTWAIT | MSG_PEEK);
    if (n == 0 || (n < 0 && errno != EAGAIN)) ++closed;
  }
  return closed;
}

// Open descriptors, closed together.
struct Crowd {
  std::vector<int> fds;
  ~Crowd() {
    for (int fd : fds) ::close(fd);
  }
  std::size_t ClosedByServer() const { return server::ClosedByServer(fds.data(), fds.data() + fds.size()); }
};

// Asks `done` until it holds or `atMost` has passed; whether it held. A busy machine may take a moment
// longer than a quiet one, and a test must not fail for that.
template <class Condition>
bool WaitFor(Condition done, std::chrono::milliseconds atMost = 5000ms) {
  const auto until = Clock::now() + atMost;
  while (!done()) {
    if (Clock::now() >= until) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

// Processor time of this whole process so far, every thread.
std::chrono::microseconds ProcessorTime() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  return std::chrono::seconds(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         std::chrono::microseconds(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

long ResidentKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return 0;
}

class HostileClientsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = testing::FreshTestFolder("hostile");
    fs::create_directories(root_);
    std::ofstream(root_ / "index.htm", std::ios::binary) << "<html>\r\n<head>\r\n</head>\r\n</html>\r\n";
    server_.SetServedFolder(root_.string());
    server_.SetListenAddress("127.0.0.1");
    server_.SetWorkerCount(2);
  }
  void TearDown() override {
    server_.StopListening();
    fs::remove_all(root_);
  }
  void Start() { ASSERT_TRUE(server_.Listen(0).ok()) << server_.LastListenError(); }

  // The slowest of a few requests of a pupil's machine, answered in full.
  Clock::duration SlowestNormalRequest(int requests = 5) {
    Clock::duration slowest{};
    for (int i = 0; i < requests; ++i) {
      const auto start = Clock::now();
      testing::RawClient c(server_.BoundPort());
      EXPECT_TRUE(c.connected());
      c.Send("GET /index.htm HTTP/1.1\r\nConnection: keep-alive\r\n\r\n");
      const auto r = c.Read(3000ms);
      EXPECT_TRUE(r.closed);
      EXPECT_EQ(r.bytes.substr(0, 31), "HTTP/1.1 200 Reply from server\r");
      slowest = std::max(slowest, Clock::now() - start);
      std::this_thread::sleep_for(50ms);
    }
    return slowest;
  }

  // Connections that each send a request a byte now and then, from machines 127.0.0.2 onwards.
  void OpenSlowCrowd(Crowd& crowd, int count, int perMachine) {
    for (int i = 0; i < count; ++i) {
      const std::string source = "127.0.0." + std::to_string(2 + i / perMachine);
      const int fd = ConnectFrom(source.c_str(), server_.BoundPort());
      ASSERT_GE(fd, 0) << "connection " << i;
      crowd.fds.push_back(fd);
      ::send(fd, "GET /", 5, MSG_NOSIGNAL);
    }
  }

  fs::path root_;
  TWebServer server_{TestTypes()};
};

// Sends one more byte of a never-ending header on every connection, every 100 ms, until stopped.
class Dribbler {
 public:
  explicit Dribbler(const Crowd& crowd) : thread_([this, &crowd] {
    while (!stop_) {
      for (int fd : crowd.fds) ::send(fd, "a", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
      std::this_thread::sleep_for(100ms);
    }
  }) {}
  ~Dribbler() {
    stop_ = true;
    thread_.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

TEST_F(HostileClientsTest, ThousandSlowConnectionsLeaveTheClassItsServer) {
  Start();
  ASSERT_GE(server_.MaxConnections(), 1000u) << "the open-file limit leaves too few for this test";
  Crowd crowd;
  OpenSlowCrowd(crowd, 1000, 100);
  Dribbler dribbler(crowd);
  std::this_thread::sleep_for(200ms);
  EXPECT_LT(SlowestNormalRequest(), 1s);
  EXPECT_EQ(crowd.ClosedByServer(), 0u) << "slow connections within the limits are held";
}

TEST_F(HostileClientsTest, AtTheLimitTheSlowestUnfinishedGiveWay) {
  ServerLimits limits;
  limits.maxConnections = 200;
  server_.SetLimits(limits);
  Start();
  Crowd slow;
  OpenSlowCrowd(slow, 600, 100);  // three times what the server holds
  Dribbler dribbler(slow);
  const int* fds = slow.fds.data();
  EXPECT_TRUE(WaitFor([&] { return ClosedByServer(fds, fds + 100) == 100u; }));
  EXPECT_LT(SlowestNormalRequest(), 1s);
  // The oldest went first: the first hundred are all gone, the last hundred still held.
  EXPECT_LT(ClosedByServer(fds + 500, fds + 600), 50u);
}

TEST_F(HostileClientsTest, OneMachineGetsItsShareAndNoMore) {
  ServerLimits limits;
  limits.maxConnectionsPerAddress = 50;
  server_.SetLimits(limits);
  Start();
  Crowd greedy;
  OpenSlowCrowd(greedy, 120, 1000);  // all from 127.0.0.2
  EXPECT_TRUE(WaitFor([&] { return greedy.ClosedByServer() >= 70u; }));
  EXPECT_EQ(greedy.ClosedByServer(), 70u);
  EXPECT_LT(SlowestNormalRequest(2), 1s);  // from the server's own machine, which has no share
  // Another machine is not counted with the greedy one.
  const int other = ConnectFrom("127.0.0.3", server_.BoundPort());
  ASSERT_GE(other, 0);
  ::send(other, "GET / HTTP/1.1\r\nConnection: keep-alive\r\n\r\n", 43, MSG_NOSIGNAL);
  pollfd p{other, POLLIN, 0};
  ASSERT_EQ(::poll(&p, 1, 2000), 1);
  char buf[64];
  EXPECT_GT(::recv(other, buf, sizeof buf, 0), 0);
  ::close(other);
}

TEST_F(HostileClientsTest, OneMachineAsksForMoreThanItsShareOneAfterAnother) {
  ServerLimits limits;
  limits.maxConnectionsPerAddress = 4;
  server_.SetLimits(limits);
  Start();
  // A browser opens a connection per file: a lesson is far more than its share at once.
  for (int i = 0; i < 12; ++i) {
    testing::RawClient c(server_.BoundPort(), "127.0.0.1", "127.0.0.2");
    ASSERT_TRUE(c.connected());
    c.Send("GET /index.htm HTTP/1.1\r\nConnection: keep-alive\r\n\r\n");
    const auto r = c.Read(3000ms);
    EXPECT_TRUE(r.closed) << "request " << i;
    EXPECT_EQ(r.bytes.substr(0, 30), "HTTP/1.1 200 Reply from server") << "request " << i;
  }
}

TEST_F(HostileClientsTest, HeldConnectionsCostNoProcessorTime) {
  server_.SetWorkerCount(1);  // all of them on one event loop
  Start();
  Crowd held;
  for (int i = 0; i < 200; ++i) {
    // Posts the server does not take, left open: as a page with a reporter does while nothing is collected.
    const int fd = ConnectFrom(("127.0.0." + std::to_string(2 + i / 100)).c_str(), server_.BoundPort());
    ASSERT_GE(fd, 0);
    held.fds.push_back(fd);
    ::send(fd, "POST /x.htm HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc", 47, MSG_NOSIGNAL);
  }
  // Past the moment the loop would trim its heap if it were quiet.
  std::this_thread::sleep_for(1500ms);
  const auto before = ProcessorTime();
  std::this_thread::sleep_for(1000ms);
  EXPECT_LT(ProcessorTime() - before, 300ms) << "the server keeps a processor busy while connections wait";
  EXPECT_EQ(held.ClosedByServer(), 0u);
}

TEST_F(HostileClientsTest, ClientsThatNeverReadALargePictureHoldNobodyUp) {
  std::ofstream(root_ / "big.jpg", std::ios::binary) << std::string(5 << 20, 'x');
  ServerLimits limits;
  limits.maxConnections = 150;
  server_.SetLimits(limits);
  Start();
  Crowd readers;
  for (int i = 0; i < 300; ++i) {
    const int fd = ConnectFrom(("127.0.0." + std::to_string(2 + i / 100)).c_str(), server_.BoundPort(), 4096);
    ASSERT_GE(fd, 0);
    readers.fds.push_back(fd);
    ::send(fd, "GET /big.jpg HTTP/1.1\r\n\r\n", 25, MSG_NOSIGNAL);
  }
  std::this_thread::sleep_for(kReclaimStalledAfter + 300ms);
  EXPECT_LT(SlowestNormalRequest(), 1s);
}

TEST_F(HostileClientsTest, AReplyMustGoAtTheSlowestAllowedRate) {
  // More than the kernel's buffers take in at once, so that the server is still sending it.
  std::ofstream(root_ / "pic.jpg", std::ios::binary) << std::string(16 << 20, 'x');
  ServerLimits limits;
  limits.sendGrace = 200ms;
  limits.minSendBytesPerSecond = 16 << 20;  // the whole picture within 1.2 s
  server_.SetLimits(limits);
  std::mutex m;
  std::vector<std::pair<ReplyOutcome, Clock::time_point>> handled;
  server_.SetEvents(ServerEvents{{}, {}, [&](std::uint64_t, ReplyOutcome outcome) {
                                   std::lock_guard lock(m);
                                   handled.emplace_back(outcome, Clock::now());
                                 }});
  Start();
  auto fetch = [&](std::size_t perRead, std::chrono::milliseconds pause, std::chrono::milliseconds atMost) {
    const int fd = ConnectFrom("127.0.0.2", server_.BoundPort(), 4096);
    EXPECT_GE(fd, 0);
    ::send(fd, "GET /pic.jpg HTTP/1.1\r\nConnection: keep-alive\r\n\r\n", 49, MSG_NOSIGNAL);
    std::size_t got = 0;
    std::vector<char> buf(perRead);
    const auto until = Clock::now() + atMost;
    while (Clock::now() < until) {
      {
        std::lock_guard lock(m);
        if (handled.size() == 2) break;  // the server has given up on it
      }
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 1000) != 1) break;
      const ssize_t n = ::recv(fd, buf.data(), buf.size(), 0);
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
      std::this_thread::sleep_for(pause);
    }
    ::close(fd);
    return got;
  };
  // Reading all it can, a pupil's machine gets the whole picture.
  EXPECT_GT(fetch(1 << 20, 0ms, 5s), 16u << 20);
  // One that takes 4 KiB every 50 ms (80 KiB/s) is let go once its time is up, not after the 10 s a
  // connection without any progress gets.
  const auto start = Clock::now();
  fetch(4096, 50ms, 3s);
  std::lock_guard lock(m);
  ASSERT_EQ(handled.size(), 2u);
  EXPECT_EQ(handled[0].first, ReplyOutcome::kAnswered);
  EXPECT_EQ(handled[1].first, ReplyOutcome::kFailed);
  EXPECT_LT(handled[1].second - start, 2500ms);
}

TEST_F(HostileClientsTest, MemoryComesBackAfterNonReadersOfALayeredPage) {
  // A 4 MiB page with the layer's place at the top: sent from the file, never copied per connection.
  std::ofstream(root_ / "huge.htm", std::ios::binary) << "<html>\r\n<head>\r\n" << std::string(4 << 20, 'p') << "\r\n</html>\r\n";
  PageLayer layer;
  layer.wanted = [](std::string_view) { return true; };
  layer.insertAt = [](std::string_view start) -> std::optional<std::size_t> { return start.find("<head>\r\n") + 8; };
  layer.element = "<script src=\"/.layer/l.js\"></script>\r\n";
  server_.SetPageLayer(layer);
  Start();
  const long before = ResidentKiB();
  long during = 0;
  {
    Crowd readers;
    for (int i = 0; i < 500; ++i) {
      const int fd = ConnectFrom(("127.0.0." + std::to_string(2 + i / 100)).c_str(), server_.BoundPort(), 4096);
      ASSERT_GE(fd, 0);
      readers.fds.push_back(fd);
      ::send(fd, "GET /huge.htm HTTP/1.1\r\nUser-Agent: Firefox/140\r\n\r\n", 51, MSG_NOSIGNAL);
    }
    std::this_thread::sleep_for(500ms);
    during = ResidentKiB();
  }
  std::this_thread::sleep_for(1500ms);  // the server sees the closes and falls quiet
  const long after = ResidentKiB();
  EXPECT_LT(during - before, 64 * 1024) << "KiB held while 500 clients do not read";
  EXPECT_LT(after - before, 16 * 1024) << "KiB kept after they have gone";
}

TEST_F(HostileClientsTest, IPv6LoopbackAndBothFamiliesByDefault) {
  const int probe = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (probe < 0) GTEST_SKIP() << "no IPv6 on this machine";
  ::close(probe);
  auto ask6 = [](int port) {
    const int fd = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in6 to{};
    to.sin6_family = AF_INET6;
    to.sin6_port = htons(static_cast<std::uint16_t>(port));
    to.sin6_addr = in6addr_loopback;
    std::string got;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) {
      ::send(fd, "GET / HTTP/1.0\r\nConnection: keep-alive\r\n\r\n", 42, MSG_NOSIGNAL);
      char buf[4096];
      pollfd p{fd, POLLIN, 0};
      while (::poll(&p, 1, 2000) == 1) {
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        got.append(buf, static_cast<std::size_t>(n));
      }
    }
    ::close(fd);
    return got.substr(0, got.find("\r\n"));
  };
  std::vector<std::string> addresses;
  std::mutex m;
  server_.SetEvents(ServerEvents{{}, [&](const AcceptedClient& c) {
                                   std::lock_guard lock(m);
                                   addresses.push_back(c.address);
                                 },
                                 {}});
  server_.SetListenAddress("::1");
  Start();
  EXPECT_EQ(ask6(server_.BoundPort()), "HTTP/1.0 200 Reply from server");
  testing::RawClient v4(server_.BoundPort());
  EXPECT_FALSE(v4.connected()) << "::1 alone is asked for";
  server_.StopListening();

  server_.SetListenAddress("");
  Start();
  EXPECT_EQ(ask6(server_.BoundPort()), "HTTP/1.0 200 Reply from server");
  testing::RawClient both(server_.BoundPort());
  ASSERT_TRUE(both.connected());
  both.Send("GET / HTTP/1.1\r\nConnection: keep-alive\r\n\r\n");
  EXPECT_EQ(both.Read(2000ms).bytes.substr(0, 30), "HTTP/1.1 200 Reply from server");
  server_.StopListening();
  std::lock_guard lock(m);
  // An IPv4 client of the dual socket is shown in its own dotted form.
  EXPECT_EQ(addresses, (std::vector<std::string>{"::1", "::1", "127.0.0.1"}));
}

TEST(ServeCliHostile, TooFewOpenFilesSaysWhyAndExits1) {
  const testing::PortHolder held;  // never served: the start must fail before it listens
  const fs::path dir = fs::temp_directory_path() / ("kvizor-lowfd-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string command = "timeout 10 bash -c 'ulimit -n 14; exec \"" KVIZOR_CLI "\" serve \"" + dir.string() +
                              "\" --port " + std::to_string(held.port()) + " --host 127.0.0.1' 2>&1";
  FILE* out = ::popen(command.c_str(), "r");
  ASSERT_NE(out, nullptr);
  std::string text;
  char buf[512];
  while (std::size_t n = std::fread(buf, 1, sizeof buf, out)) text.append(buf, n);
  const int status = ::pclose(out);
  fs::remove_all(dir);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1) << text;
  EXPECT_NE(text.find("kvizor-cli: cannot serve: the open-file limit of 14"), std::string::npos) << text;
  EXPECT_EQ(text.find("http://"), std::string::npos) << "it claimed to listen: " << text;
}

}  // namespace
}  // namespace kvizor::server
