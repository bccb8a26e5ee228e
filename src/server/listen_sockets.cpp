/*
 * Turns a listen address and port into a bound, non-blocking listening TCP socket, and raises the
 * process's open-file limit. OpenListeningSocket probes for IPv6 when the address is empty, lets
 * ParseListenAddress fill in the socket address, then creates, configures, binds and listens in
 * that order. Once the socket exists, a failing step ends the run with its errno text in the
 * status and leaves the descriptor in the result for the caller to close.
 */
#include "server/listen_sockets.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>

#include "server/limits.h"

namespace kvizor::server {

std::string ErrnoText(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

bool OutOfResources(int error) { return error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM; }

rlim_t RaiseOpenFileLimit(rlim_t wanted) {
  rlimit lim{};
  if (::getrlimit(RLIMIT_NOFILE, &lim) != 0) return 1024;
  if (lim.rlim_cur < wanted) {
    rlimit raised = lim;
    // An unprivileged process cannot go above the hard limit: with 20000 wanted and a hard limit
    // of 4096, the soft limit becomes 4096.
    raised.rlim_cur = lim.rlim_max == RLIM_INFINITY ? wanted : std::min(wanted, lim.rlim_max);
    if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) lim = raised;
  }
  return lim.rlim_cur;
}

namespace {

struct ListenAddress {
  sockaddr_storage addr{};
  socklen_t length = 0;
  bool dualStack = false;
};

std::optional<ListenAddress> ParseListenAddress(const std::string& text, int port, bool ipv6Available) {
  ListenAddress a;
  const auto p = htons(static_cast<std::uint16_t>(port));
  if (text.empty() && ipv6Available) {
    auto& a6 = reinterpret_cast<sockaddr_in6&>(a.addr);
    a6.sin6_family = AF_INET6;
    a6.sin6_port = p;
    a6.sin6_addr = in6addr_any;
    a.length = sizeof a6;
    a.dualStack = true;
    return a;
  }
  auto& a4 = reinterpret_cast<sockaddr_in&>(a.addr);
  if (text.empty() || ::inet_pton(AF_INET, text.c_str(), &a4.sin_addr) == 1) {
    a4.sin_family = AF_INET;
    a4.sin_port = p;
    if (text.empty()) a4.sin_addr.s_addr = htonl(INADDR_ANY);
    a.length = sizeof a4;
    return a;
  }
  std::string bare = text;
  // "[::1]" has five characters, so the three between the brackets, "::1", are kept; "[]" stays
  // whole and fails to parse below.
  if (bare.size() > 2 && bare.front() == '[' && bare.back() == ']') bare = bare.substr(1, bare.size() - 2);
  auto& a6 = reinterpret_cast<sockaddr_in6&>(a.addr);
  // a4 and a6 view the same storage, so it is zeroed before being filled as IPv6.
  a.addr = {};
  if (::inet_pton(AF_INET6, bare.c_str(), &a6.sin6_addr) == 1) {
    a6.sin6_family = AF_INET6;
    a6.sin6_port = p;
    a.length = sizeof a6;
    return a;
  }
  return std::nullopt;
}

}  // namespace

ListeningSocket OpenListeningSocket(const std::string& listenAddress, int port) {
  ListeningSocket out;
  // Copies out as it stands, so fd and portTaken must be set before the call, and errno must still
  // be that of the failed step.
  auto fail = [&](const char* what) {
    out.status = Status::Failure(ErrnoText(what));
    return out;
  };
  // The whole machine means both families on one socket; a machine without IPv6 gets IPv4 alone.
  bool ipv6 = true;
  if (listenAddress.empty()) {
    const int probe = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (probe < 0) {
      // A shortage of descriptors or memory does not prove that IPv6 is missing, so it must not
      // lead to an IPv4-only socket.
      if (OutOfResources(errno)) return fail("socket");
      ipv6 = false;
    } else {
      ::close(probe);
    }
  }
  auto address = ParseListenAddress(listenAddress, port, ipv6);
  if (!address) {
    out.status = Status::Failure("invalid listen address " + listenAddress);
    return out;
  }
  const int fd = ::socket(address->addr.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return fail("socket");
  out.fd = fd;  // the caller closes it, also after a failure below
  // Lets the server come back at once after a restart while old connections linger in TIME_WAIT;
  // on Linux it does not let two servers share a port.
  const int one = 1;
  if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0) return fail("setsockopt");
  // Has to come before bind; with the option off, IPv4 clients reach this socket too, as mapped
  // addresses.
  if (address->dualStack) {
    const int zero = 0;
    if (::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &zero, sizeof zero) != 0) return fail("setsockopt");
  }
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address->addr), address->length) != 0) {
    out.portTaken = errno == EADDRINUSE;
    return fail("bind");
  }
  if (::listen(fd, kListenBacklog) != 0) {
    out.portTaken = errno == EADDRINUSE;
    return fail("listen");
  }
  sockaddr_storage bound{};
  socklen_t len = sizeof bound;
  // For port 0 the system picks the port at bind time, so the real number is read back from the
  // socket.
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &len) != 0) return fail("getsockname");
  out.boundPort = bound.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6&>(bound).sin6_port)
                                              : ntohs(reinterpret_cast<sockaddr_in&>(bound).sin_port);
  return out;
}


}  // namespace kvizor::server
