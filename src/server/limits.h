#pragma once
// Every limit the web server enforces, in one place. Each exists so that one client, or a handful of
// them, cannot take the classroom's server away from everybody else.

#include <chrono>
#include <cstddef>

namespace kvizor::server {

// A request is read until its header ends; a malformed or hostile request must not eat memory,
// and no browser sends a GET header anywhere near this long.
inline constexpr std::size_t kMaxRequestHeaderBytes = 16 * 1024;

// A client that has connected but not finished its header by then is dropped without an answer,
// so silent connections cannot pile up.
inline constexpr std::chrono::seconds kRequestTimeout{10};

// A connection left open for the client after its reply is closed by the server after this long.
inline constexpr std::chrono::seconds kIdleTimeout{30};

// A client that stops reading its reply holds a connection and an open file; give up on it after
// this long without any progress.
inline constexpr std::chrono::seconds kSendStallTimeout{30};

// Connections held at once; beyond this the oldest idle ones are closed first, and when none is
// idle the next connection waits in the listen backlog.
inline constexpr std::size_t kMaxConnections = 512;

// Kernel backlog of not yet accepted connections: a class of browsers starting at the same moment.
inline constexpr int kListenBacklog = 1024;

// The browser layer's element goes after the page's head line, which the program writes at the top;
// only this much of a page is read to find it.
inline constexpr std::size_t kLayerSearchBytes = 64 * 1024;

// A page's whole content is read once to tell UTF-8 from Windows-1251; a page larger than this is
// taken to be Windows-1251 unread. No test page comes near it.
inline constexpr std::size_t kMaxCharsetScanBytes = 64 * 1024 * 1024;

// What the server remembers about the pages it has read (their charset, where the layer goes), per
// worker thread; a folder with more pages than this is read again now and then.
inline constexpr std::size_t kPageFactsCacheEntries = 1024;

// At most this many event-loop threads serve connections; more would only contend for the one disk.
inline constexpr unsigned kMaxWorkerThreads = 8;

// Client host names are looked up again after this long, so a renamed machine shows its new name
// while a run of requests from one machine does not ask the resolver every time.
inline constexpr std::chrono::seconds kHostNameCacheLifetime{60};
inline constexpr std::size_t kHostNameCacheEntries = 1024;

// The port the server starts on, and the one its address label leaves out.
inline constexpr int kDefaultPort = 80;

}  // namespace kvizor::server

namespace kvizor::server {

// The limits one server runs with; the defaults above, and smaller ones in tests that must see a
// limit reached without waiting for it.
struct ServerLimits {
  std::size_t maxRequestHeaderBytes = kMaxRequestHeaderBytes;
  std::chrono::milliseconds requestTimeout = kRequestTimeout;
  std::chrono::milliseconds idleTimeout = kIdleTimeout;
  std::chrono::milliseconds sendStallTimeout = kSendStallTimeout;
  std::size_t maxConnections = kMaxConnections;
};

}  // namespace kvizor::server
