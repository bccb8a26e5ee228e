// A small HTTP load generator: one request per connection, many connections at once. Beside wrk it
// counts a reply as done when its Content-length has arrived and the server's close that follows as
// no error (wrk counts that close as a read error, as the server names no "Connection: close").
//
// usage: http_load HOST PORT PATH CONNECTIONS SECONDS "Header: value" [THREADS]
// prints: requests N errors E rps R p50_ms X p99_ms Y
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using Clock = std::chrono::steady_clock;

namespace {

// Shared by reference between the worker threads, which only read it; main keeps it alive until
// they are joined.
struct Config {
  sockaddr_in addr{};
  std::string request;
  int connections = 1;
  double seconds = 10;
};

// One slot that serves many connections in turn. epoll stores the slot's address in data.ptr, so
// the vector in Worker is sized once and must not grow afterwards.
struct Conn {
  int fd = -1;
  Clock::time_point start;
  std::string buf;
  bool sent = false;
  // npos until the blank line after the header has arrived; from then on the index of the first
  // body byte.
  std::size_t headerEnd = std::string::npos;
  std::size_t bodyLength = 0;
  bool complete = false;
  bool ok = false;
};

// Each thread writes to a Result of its own, so no lock is needed; main reads them after the join.
struct Result {
  std::vector<std::uint32_t> latencyUs;
  std::uint64_t errors = 0;
};

// Searches a lower-case copy, with the newline in the pattern so that only the start of a header
// line matches, not "X-Content-Length:". The pattern is 16 characters long, which is where the
// number begins; strtoull skips the space. Without the header the length is 0, so a body arriving
// with it makes the reply count as an error.
std::size_t ContentLength(const std::string& header) {
  std::string lower(header);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::size_t p = lower.find("\ncontent-length:");
  if (p == std::string::npos) return 0;
  return std::strtoull(lower.c_str() + p + 16, nullptr, 10);
}

void Worker(const Config& cfg, int connections, Clock::time_point end, Result& result) {
  const int ep = epoll_create1(0);
  std::vector<Conn> conns(connections);
  auto open = [&](Conn& c) {
    c = Conn{};
    c.fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    // Taken before connect, so the latency includes setting up the connection.
    c.start = Clock::now();
    int r = connect(c.fd, reinterpret_cast<const sockaddr*>(&cfg.addr), sizeof cfg.addr);
    if (r != 0 && errno != EINPROGRESS) {
      ++result.errors;
      close(c.fd);
      c.fd = -1;
      return;
    }
    epoll_event ev{};
    // A non-blocking connect reports its end, good or bad, by making the socket writable.
    ev.events = EPOLLOUT | EPOLLIN;
    ev.data.ptr = &c;
    epoll_ctl(ep, EPOLL_CTL_ADD, c.fd, &ev);
  };
  // Closing the socket also takes it out of the epoll set. The slot is reused at once while time
  // remains, which keeps the number of connections steady.
  auto finish = [&](Conn& c, bool error) {
    if (error) ++result.errors;
    close(c.fd);
    c.fd = -1;
    if (Clock::now() < end) open(c);
  };
  for (Conn& c : conns) open(c);
  std::vector<epoll_event> events(1024);
  while (Clock::now() < end) {
    for (Conn& c : conns) {
      if (c.fd < 0) open(c);  // a failed connect is tried again
      else if (Clock::now() - c.start > std::chrono::seconds(5)) finish(c, true);  // timeout
    }
    // The 50 ms limit lets the loop notice the end time and stale connections even when no event
    // comes.
    int n = epoll_wait(ep, events.data(), static_cast<int>(events.size()), 50);
    for (int i = 0; i < n; ++i) {
      Conn& c = *static_cast<Conn*>(events[i].data.ptr);
      if (c.fd < 0) continue;
      if ((events[i].events & EPOLLOUT) && !c.sent) {
        int err = 0;
        socklen_t len = sizeof err;
        getsockopt(c.fd, SOL_SOCKET, SO_ERROR, &err, &len);
        if (err != 0) {
          finish(c, true);
          continue;
        }
        // A partial send is counted as an error too, so the request has to fit into the socket's
        // send buffer in one go.
        if (send(c.fd, cfg.request.data(), cfg.request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(cfg.request.size())) {
          finish(c, true);
          continue;
        }
        epoll_event ev{};
        // Writability is dropped here: the socket stays writable while waiting for the reply, and
        // epoll would wake the loop without pause.
        ev.events = EPOLLIN;
        ev.data.ptr = &c;
        epoll_ctl(ep, EPOLL_CTL_MOD, c.fd, &ev);
        c.sent = true;
        continue;
      }
      if (!(events[i].events & (EPOLLIN | EPOLLHUP | EPOLLERR))) continue;
      char tmp[65536];
      for (;;) {
        ssize_t r = recv(c.fd, tmp, sizeof tmp, 0);
        if (r > 0) {
          // Bytes that come in once the reply is complete are read and thrown away, so that the
          // loop still reaches the close.
          if (!c.complete) {
            if (c.headerEnd == std::string::npos) {
              c.buf.append(tmp, static_cast<std::size_t>(r));
              std::size_t he = c.buf.find("\r\n\r\n");
              if (he != std::string::npos) {
                c.headerEnd = he + 4;
                // Cutting at he + 2 keeps the line break of the last header line and leaves out
                // the blank line.
                c.bodyLength = ContentLength(c.buf.substr(0, he + 2));
                c.ok = c.buf.size() > 12 && (c.buf.compare(0, 9, "http/1.1 ") == 0 || c.buf.compare(0, 9, "HTTP/1.1 ") == 0) &&
                       c.buf.compare(9, 3, "200") == 0;
              }
            } else {
              c.buf.append(tmp, static_cast<std::size_t>(r));
            }
            // With a 200-byte header and a length of 50 the reply is complete at 250 bytes.
            if (c.headerEnd != std::string::npos && c.buf.size() >= c.headerEnd + c.bodyLength) {
              c.complete = true;
              result.latencyUs.push_back(static_cast<std::uint32_t>(
                  std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - c.start).count()));
              // Such a reply counts both as a request, as its latency is already stored, and as an
              // error.
              if (!c.ok || c.buf.size() != c.headerEnd + c.bodyLength) ++result.errors;
              c.buf.clear();
              c.buf.shrink_to_fit();
            }
          }
          continue;
        }
        if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        // The server's close ends the connection; a close before the whole reply is an error.
        finish(c, !c.complete);
        // finish may already have put a new socket into this slot, so reading must not go on.
        break;
      }
    }
  }
  // Requests still under way at the end count neither as done nor as errors.
  for (Conn& c : conns) {
    if (c.fd >= 0) close(c.fd);
  }
  close(ep);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 7) {
    std::fprintf(stderr, "usage: %s HOST PORT PATH CONNECTIONS SECONDS HEADER [THREADS]\n", argv[0]);
    return 64;
  }
  Config cfg;
  cfg.addr.sin_family = AF_INET;
  cfg.addr.sin_port = htons(static_cast<std::uint16_t>(std::atoi(argv[2])));
  inet_pton(AF_INET, argv[1], &cfg.addr.sin_addr);
  cfg.request = std::string("GET ") + argv[3] + " HTTP/1.1\r\nHost: " + argv[1] + "\r\n" + argv[6] + "\r\n\r\n";
  cfg.connections = std::atoi(argv[4]);
  cfg.seconds = std::atof(argv[5]);
  int threads = argc > 7 ? std::atoi(argv[7]) : 4;
  // No thread is left without a connection: 2 connections with the default 4 threads give 2
  // threads.
  threads = std::max(1, std::min(threads, cfg.connections));

  const auto start = Clock::now();
  const auto end = start + std::chrono::milliseconds(static_cast<long>(cfg.seconds * 1000));
  // Sized before the threads start, because each one holds a reference to its element.
  std::vector<Result> results(threads);
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) {
    // The remainder goes to the first threads: 10 connections on 4 threads give 3, 3, 2 and 2.
    int share = cfg.connections / threads + (t < cfg.connections % threads ? 1 : 0);
    pool.emplace_back(Worker, std::cref(cfg), share, end, std::ref(results[t]));
  }
  for (auto& t : pool) t.join();
  const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  std::vector<std::uint32_t> all;
  std::uint64_t errors = 0;
  for (auto& r : results) {
    all.insert(all.end(), r.latencyUs.begin(), r.latencyUs.end());
    errors += r.errors;
  }
  std::sort(all.begin(), all.end());
  // Picks from the sorted list without interpolating: 5 samples at 0.5 give index 2, the third.
  // The cap keeps the index inside the list, and the division turns microseconds into
  // milliseconds.
  auto pct = [&](double p) { return all.empty() ? 0.0 : all[std::min(all.size() - 1, static_cast<std::size_t>(p * all.size()))] / 1000.0; };
  std::printf("requests %zu errors %llu rps %.0f p50_ms %.2f p99_ms %.2f\n", all.size(),
              static_cast<unsigned long long>(errors), all.size() / elapsed, pct(0.5), pct(0.99));
  return 0;
}
