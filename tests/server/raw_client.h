#pragma once
// A client that speaks raw bytes to the server over a real loopback socket.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

namespace kvizor::server::testing {

struct Received {
  std::string bytes;
  bool closed = false;  // the server closed (EOF or reset) before the wait ran out
};

class RawClient {
 public:
  // `source`: the loopback address to come from (127.0.0.N), as another machine of the class would.
  explicit RawClient(int port, const char* address = "127.0.0.1", const char* source = nullptr) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (source) {
      sockaddr_in from{};
      from.sin_family = AF_INET;
      ::inet_pton(AF_INET, source, &from.sin_addr);
      if (::bind(fd_, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0) return;
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    ::inet_pton(AF_INET, address, &addr.sin_addr);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  }
  ~RawClient() { Close(); }
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;

  bool connected() const { return connected_; }
  int fd() const { return fd_; }

  bool Send(std::string_view bytes) {
    while (!bytes.empty()) {
      ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n <= 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }

  // Reads until the server closes or nothing more arrives within quiet.
  Received Read(std::chrono::milliseconds quiet = std::chrono::milliseconds(1500), std::size_t atMost = SIZE_MAX) {
    Received r;
    char buf[65536];
    while (r.bytes.size() < atMost) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(quiet.count())) <= 0) return r;
      ssize_t n = ::recv(fd_, buf, std::min(sizeof buf, atMost - r.bytes.size()), 0);
      if (n <= 0) {
        r.closed = true;
        return r;
      }
      r.bytes.append(buf, static_cast<std::size_t>(n));
    }
    return r;
  }

  // Whether the server has closed the connection within wait (no data expected).
  bool ClosedWithin(std::chrono::milliseconds wait) { return Read(wait).closed; }

  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
};

// Holds a loopback port the way another program would (listening), until it goes out of scope.
class PortHolder {
 public:
  PortHolder() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr = Loopback(0);
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd_, 1) != 0) return;
    socklen_t len = sizeof addr;
    if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) == 0) port_ = ntohs(addr.sin_port);
  }
  ~PortHolder() { ::close(fd_); }
  PortHolder(const PortHolder&) = delete;
  PortHolder& operator=(const PortHolder&) = delete;

  int port() const { return port_; }  // 0 when no port could be held

  static sockaddr_in Loopback(int port) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    ::inet_pton(AF_INET, "127.0.0.1", &addr.sin_addr);
    return addr;
  }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// Keeps a loopback port for the server under test, which is started later (often in another process),
// so that nothing else on a busy machine takes it in between. A socket bound with SO_REUSEADDR that never
// listens makes every other bind of the port fail, and the kernel hands the port to no port-0 bind and no
// outgoing connection; yet a server that sets SO_REUSEADDR itself, as ours does, may still bind it and
// listen. Closing a port that was only looked up and starting the server on it afterwards is a race
// that a machine running other test suites loses now and then.
class PortReservation {
 public:
  // port 0: any free port.
  explicit PortReservation(int port = 0) {
    if (port < 0 || port > 65535) return;
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr = PortHolder::Loopback(port);
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return;
    socklen_t len = sizeof addr;
    if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) == 0) port_ = ntohs(addr.sin_port);
  }
  ~PortReservation() {
    if (fd_ >= 0) ::close(fd_);
  }
  PortReservation(const PortReservation&) = delete;
  PortReservation& operator=(const PortReservation&) = delete;

  int port() const { return port_; }  // 0 when the port could not be reserved

 private:
  int fd_ = -1;
  int port_ = 0;
};

// A port held by "another program" and the one after it reserved for the server under test, which
// is to find the first taken and move on to the next.
class TakenPortAndNext {
 public:
  TakenPortAndNext() {
    // The port after a held one may belong to someone else: then another pair is tried.
    for (int attempt = 0; attempt < 100; ++attempt) {
      auto taken = std::make_unique<PortHolder>();
      if (taken->port() == 0 || taken->port() == 65535) continue;
      auto next = std::make_unique<PortReservation>(taken->port() + 1);
      if (next->port() == 0) continue;
      taken_ = std::move(taken);
      next_ = std::move(next);
      return;
    }
  }
  bool ok() const { return taken_ != nullptr; }
  int taken() const { return taken_ ? taken_->port() : 0; }
  int next() const { return next_ ? next_->port() : 0; }

 private:
  std::unique_ptr<PortHolder> taken_;
  std::unique_ptr<PortReservation> next_;
};

}  // namespace kvizor::server::testing
