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
inline constexpr std::chrono::seconds kSendStallTimeout{10};

// However it reads, a reply must be done within this much time plus what is left of it at the
// slowest rate a pupil's machine may read (a 5 MB picture: 170 s), so a client that takes a byte now
// and then cannot hold a connection for good.
inline constexpr std::chrono::seconds kSendGrace{10};
inline constexpr std::size_t kMinSendBytesPerSecond = 32 * 1024;

// Connections held at once, by default as many as the open-file limit leaves room for (a connection
// may hold its socket and a file), but not more than this. At the limit a new connection takes the
// place of the oldest idle one, else of the slowest one still sending its request, else of the one
// whose reply has stalled longest; only when there is none is it refused.
inline constexpr std::size_t kMaxConnectionsCeiling = 20000;
// Below this many the server cannot serve a class, and says so instead of starting.
inline constexpr std::size_t kMinConnections = 16;
// Descriptors kept out of the connections' share: standard streams, the program's own files, the
// server's event loops, and the open-file limit's slack for the rest of the program.
inline constexpr std::size_t kReservedDescriptors = 32;
// Each event loop keeps this many files it served lately open, so a file asked for again costs no
// look-up, when the open-file limit is at least kKeepFilesOpenFromLimit.
inline constexpr std::size_t kOpenFilesKeptPerLoop = 64;
inline constexpr std::size_t kKeepFilesOpenFromLimit = 4096;
// How long a file is kept open at most, however quiet its folder.
inline constexpr std::chrono::milliseconds kKeptFileLifetime{1000};
// A sending connection is taken for a new one only when its reply has made no progress this long.
inline constexpr std::chrono::seconds kReclaimStalledAfter{1};

// One machine of the class: a browser opens a few connections at a time, a hostile client as many as
// it can. Beyond this many from one address the next are refused. The server's own machine (its
// loopback address: the teacher's browser, the preview) is not a pupil's and has no such limit.
inline constexpr std::size_t kMaxConnectionsPerAddress = 128;

// Kernel backlog of not yet accepted connections: a class of browsers starting at the same moment.
inline constexpr int kListenBacklog = 4096;

// When the process has no descriptor left for a new connection and none to give back, accepting
// waits this long before trying again instead of spinning.
inline constexpr std::chrono::milliseconds kAcceptPause{50};

// The browser layer's element goes after the page's head line, which the program writes at the top;
// only this much of a page is read to find it.
inline constexpr std::size_t kLayerSearchBytes = 64 * 1024;

// A page's whole content is read once to tell UTF-8 from Windows-1251; a page larger than this is
// taken to be Windows-1251 unread. No test page comes near it.
inline constexpr std::size_t kMaxCharsetScanBytes = 64 * 1024 * 1024;

// What the server remembers about the pages it has read (their charset, where the layer goes), per
// worker thread; a folder with more pages than this is read again now and then.
inline constexpr std::size_t kPageFactsCacheEntries = 1024;

// Folders whose names are kept by their lower-case form; more are forgotten and read again.
inline constexpr std::size_t kMaxIndexedFolders = 256;

// At most this many event-loop threads serve connections; more would only contend for the one disk.
inline constexpr unsigned kMaxWorkerThreads = 8;

// Client host names are looked up again after this long, so a renamed machine shows its new name
// while a run of requests from one machine does not ask the resolver every time.
inline constexpr std::chrono::seconds kHostNameCacheLifetime{60};
inline constexpr std::size_t kHostNameCacheEntries = 1024;
// Clients waiting for their name; under a flood the ones beyond this get no client line rather than
// memory without bound.
inline constexpr std::size_t kMaxPendingHostNames = 1024;

// A pupil's result is a small form; a post longer than this is refused before its body is read.
inline constexpr std::size_t kMaxResultBodyBytes = 8 * 1024;
// A result's Content-Length longer than this many digits is refused before it is read as a number: no
// result comes near it, and a number that long could overflow.
inline constexpr std::size_t kMaxContentLengthDigits = 9;
// A result's send name is the page's random token for one sending; a longer one is no page's, and would
// only bloat the table of names already answered.
inline constexpr std::size_t kMaxSendIdChars = 32;
// A pupil sends one result per test taken; a machine that sends more than this in a minute floods the
// teacher's journal, and the rest of that minute's posts are refused.
inline constexpr std::size_t kMaxResultsPerAddressPerMinute = 20;
// Addresses whose results of the present minute are counted; a class is far fewer machines. While more
// than this sent results within the minute, further posts are refused rather than counted without bound.
inline constexpr std::size_t kMaxResultSenderAddresses = 1024;

// Results remembered by the name their page gave them, so that a page that sends one again (its
// confirmation lost) is told yes without a second line; a class sends far fewer in a lesson.
inline constexpr std::size_t kRecentSendIds = 4096;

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
  std::chrono::milliseconds sendGrace = kSendGrace;
  std::size_t minSendBytesPerSecond = kMinSendBytesPerSecond;
  std::size_t maxConnections = 0;  // 0: by the open-file limit
  std::size_t maxConnectionsPerAddress = kMaxConnectionsPerAddress;
  std::size_t maxResultsPerAddressPerMinute = kMaxResultsPerAddressPerMinute;
};

}  // namespace kvizor::server
