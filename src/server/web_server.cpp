#include "server/web_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/eventfd.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <limits>
#include <list>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "server/limits.h"
#include "server/page_charset.h"

namespace kvizor::server {

using Clock = std::chrono::steady_clock;

namespace {

constexpr std::size_t kReadChunk = 4096;
constexpr std::size_t kSendfileChunk = 1 << 20;
constexpr int kEpollBatch = 256;
// How much unread input a closing connection throws away first, so the close is a FIN and not a
// reset that could destroy the reply still in flight.
constexpr std::size_t kMaxDrainOnClose = 64 * 1024;
constexpr std::chrono::seconds kRealFolderLifetime{1};
constexpr int kAcceptBatch = 64;

std::string ErrnoText(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

void WakeFd(int fd) {
  const std::uint64_t one = 1;
  [[maybe_unused]] ssize_t n = ::write(fd, &one, sizeof one);
}

void DrainFd(int fd) {
  std::uint64_t value;
  [[maybe_unused]] ssize_t n = ::read(fd, &value, sizeof value);
}

struct Settings {
  std::uint64_t generation = 0;  // grows with every change
  std::string mainDocument = "index.htm";
  std::string basePath;
  std::string folder = ".";
  std::optional<PageLayer> layer;
};

// A read-only view of a whole file, for the few scans a page needs; the page cache holds the bytes.
class MappedFile {
 public:
  MappedFile(int fd, std::size_t size) : size_(size) {
    if (size_ == 0) return;
    void* p = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
    if (p != MAP_FAILED) data_ = p;
  }
  ~MappedFile() {
    if (data_) ::munmap(data_, size_);
  }
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  bool ok() const { return size_ == 0 || data_ != nullptr; }
  std::string_view text() const { return data_ ? std::string_view(static_cast<const char*>(data_), size_) : std::string_view(); }

 private:
  void* data_ = nullptr;
  std::size_t size_;
};

// Reads at most size bytes from offset; fewer only at the file's end.
bool ReadAt(int fd, std::string& into, std::size_t size, off_t offset) {
  into.resize(size);
  std::size_t got = 0;
  while (got < size) {
    ssize_t n = ::pread(fd, into.data() + got, size - got, offset + static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  into.resize(got);
  return true;
}

}  // namespace

std::optional<std::string_view> ReadPageCharset(const OpenedFile& page) {
  if (page.size() > kMaxCharsetScanBytes) {
    std::string start;
    if (!ReadAt(page.fd(), start, kCharsetPrescanBytes, 0)) return std::nullopt;
    if (DeclaresCharset(start)) return std::nullopt;
    return kPageCharsetCp1251;
  }
  MappedFile map(page.fd(), static_cast<std::size_t>(page.size()));
  if (!map.ok()) return std::nullopt;
  return DefaultPageCharset(map.text());
}

ReplyData CreateReplyHTTPData(const HttpRequest& request, const std::string& realFolder, const MimeTypes& types,
                              const PageCharsetOf& charsetOf) {
  ReplyData reply;
  reply.contentType = types.GetFileMIMEType(request.requestedFile);
  bool unopenable = false;
  reply.file = OpenServedFileInRealFolder(realFolder, request.requestedFile, &unopenable);
  if (reply.file) {
    reply.replyCode = kReplyOk;
    reply.fileSize = reply.file->size();
  } else if (unopenable) {
    // It exists, so it is no 404; the send fails instead.
    reply.replyCode = kReplyOk;
  } else {
    reply.replyCode = kReplyNotFound;
  }
  if (reply.file && IsPageName(request.requestedFile)) {
    const auto charset = charsetOf ? charsetOf(*reply.file) : ReadPageCharset(*reply.file);
    if (charset) reply.contentType = WithCharset(reply.contentType, *charset);
  }
  reply.header = ReplyHeaderLines(request.statusVersion, reply.replyCode, reply.contentType);
  return reply;
}

// ---------------------------------------------------------------------------------------------
// One connection's progress. Every state change goes through the worker that owns it.

enum class ConnState {
  kReceivingRequest,  // reading until the header ends
  kSendingHeader,     // header (and an in-memory body) going out
  kSendingBody,       // the file going out
  kLeftOpen,          // answered (or not answerable); the client closes it, or the idle timer does
  kClosed,
};

struct Connection {
  int fd = -1;
  std::uint64_t sequence = 0;
  ConnState state = ConnState::kReceivingRequest;
  std::string received;
  std::string out;  // header, and the body when it is not sent from the file
  std::size_t outSent = 0;
  std::optional<OpenedFile> file;
  off_t fileOffset = 0;
  std::uint64_t fileEnd = 0;
  bool closeAfterReply = false;
  bool peerClosed = false;
  bool reported = false;
  bool wantsWrite = false;
  ReplyOutcome outcome = ReplyOutcome::kDropped;
  Clock::time_point deadline;
  Clock::time_point since;  // when it entered its present timer list
  std::list<Connection*>* timerList = nullptr;
  std::list<Connection*>::iterator timerPos;
};

struct Shared {
  const MimeTypes* types = nullptr;
  ServerEvents events;
  ServerLimits limits;
  std::atomic<std::size_t> held{0};
  int slotFd = -1;  // woken when a connection slot frees up at the limit

  mutable std::mutex settingsMutex;
  std::shared_ptr<const Settings> settings = std::make_shared<Settings>();

  std::shared_ptr<const Settings> Snapshot() const {
    std::lock_guard lock(settingsMutex);
    return settings;
  }
  template <class F>
  void Change(F&& change) {
    std::lock_guard lock(settingsMutex);
    auto next = std::make_shared<Settings>(*settings);
    change(*next);
    ++next->generation;
    settings = std::move(next);
  }
};

class Worker {
 public:
  explicit Worker(Shared& shared) : shared_(shared) {
    epollFd_ = ::epoll_create1(EPOLL_CLOEXEC);
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.ptr = nullptr;
    ::epoll_ctl(epollFd_, EPOLL_CTL_ADD, wakeFd_, &ev);
  }
  ~Worker() {
    if (thread_.joinable()) {
      RequestStop();
      thread_.join();
    }
    ::close(epollFd_);
    ::close(wakeFd_);
  }

  void Start() { thread_ = std::thread([this] { Run(); }); }

  struct Incoming {
    int fd;
    std::uint64_t sequence;
    Clock::time_point accepted;
  };

  // Hands over a batch of accepted connections; one wake-up per batch.
  void Hand(std::vector<Incoming>& batch) {
    bool wasEmpty;
    {
      std::lock_guard lock(mutex_);
      wasEmpty = incoming_.empty();
      incoming_.insert(incoming_.end(), batch.begin(), batch.end());
    }
    batch.clear();
    if (wasEmpty) WakeFd(wakeFd_);
  }
  void RequestReapIdle() {
    {
      std::lock_guard lock(mutex_);
      ++reapRequests_;
    }
    WakeFd(wakeFd_);
  }
  void RequestStop() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    WakeFd(wakeFd_);
  }
  void Join() {
    if (thread_.joinable()) thread_.join();
  }
  // When this worker's oldest idle connection went idle, for the acceptor to pick whom to reap.
  std::int64_t OldestIdleSince() const { return oldestIdleSince_.load(std::memory_order_relaxed); }

 private:
  void Run();
  void TakeCommands(bool& stop);
  void Adopt(const Incoming& in);
  void OnEvent(Connection& c, std::uint32_t events);
  void OnReadable(Connection& c);
  void ExecuteServerReply(Connection& c, std::string_view request);
  void SendStreamToClient(Connection& c, ReplyData reply, const HttpRequest& request, const Settings& settings);
  void ContinueSending(Connection& c);
  void FinishReply(Connection& c);
  void Report(Connection& c, ReplyOutcome outcome);
  void Close(Connection& c, ReplyOutcome outcomeIfUnreported);
  void SetTimer(Connection& c, std::list<Connection*>* list, std::chrono::milliseconds lifetime);
  void ClearTimer(Connection& c);
  void WatchWrite(Connection& c, bool write);
  void ExpireTimers(Clock::time_point now);
  int NextTimeoutMs(Clock::time_point now) const;
  void PublishOldestIdle();
  const std::string& RealFolder(const std::string& folder);
  bool SendReserved(Connection& c, const HttpRequest& request, const Settings& settings);

  // What a page's content gives, read once per version of the file.
  struct PageFacts {
    dev_t device = 0;
    ino_t inode = 0;
    std::int64_t modifiedNs = 0;
    std::uint64_t size = 0;
    bool charsetKnown = false;
    std::optional<std::string_view> charset;
    std::uint64_t layerGeneration = 0;  // the settings the layer offset was found with; 0: not yet
    std::optional<std::size_t> layerAt;
  };
  PageFacts* FactsOf(const OpenedFile& page);

  Shared& shared_;
  int epollFd_ = -1;
  int wakeFd_ = -1;
  std::thread thread_;
  std::mutex mutex_;
  std::vector<Incoming> incoming_;
  int reapRequests_ = 0;
  bool stop_ = false;
  std::atomic<std::int64_t> oldestIdleSince_{std::numeric_limits<std::int64_t>::max()};

  std::unordered_set<Connection*> connections_;
  std::vector<Connection*> graveyard_;  // freed after the event batch that closed them
  // Each list holds connections whose deadlines all have the same lifetime, so it stays in
  // deadline order by appending.
  std::list<Connection*> receiving_, sending_, idle_;

  // The served folder's real path, looked up again now and then so that a folder moved or replaced
  // while serving is noticed.
  std::string realFolderOf_;
  std::string realFolder_;
  Clock::time_point realFolderExpires_;

  std::unordered_map<std::string, PageFacts> pageFacts_;
};

Worker::PageFacts* Worker::FactsOf(const OpenedFile& page) {
  struct stat st;
  if (::fstat(page.fd(), &st) != 0) return nullptr;
  const std::int64_t modified = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
  auto it = pageFacts_.find(page.path());
  if (it == pageFacts_.end()) {
    if (pageFacts_.size() >= kPageFactsCacheEntries) pageFacts_.clear();
    it = pageFacts_.emplace(page.path(), PageFacts{}).first;
  }
  PageFacts& f = it->second;
  if (f.device != st.st_dev || f.inode != st.st_ino || f.modifiedNs != modified ||
      f.size != static_cast<std::uint64_t>(st.st_size)) {
    f = PageFacts{};
    f.device = st.st_dev;
    f.inode = st.st_ino;
    f.modifiedNs = modified;
    f.size = static_cast<std::uint64_t>(st.st_size);
  }
  return &f;
}

const std::string& Worker::RealFolder(const std::string& folder) {
  const auto now = Clock::now();
  if (folder != realFolderOf_ || now >= realFolderExpires_) {
    realFolderOf_ = folder;
    realFolder_ = RealFolderPath(folder);
    realFolderExpires_ = now + kRealFolderLifetime;
  }
  return realFolder_;
}

void Worker::Run() {
  // sendfile knows no MSG_NOSIGNAL: a client that goes away mid-file must not kill the program, and
  // the process's own signal handling is not the server's to change.
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
  epoll_event events[kEpollBatch];
  bool stop = false;
  while (!stop) {
    const int n = ::epoll_wait(epollFd_, events, kEpollBatch, NextTimeoutMs(Clock::now()));
    for (int i = 0; i < n; ++i) {
      if (events[i].data.ptr == nullptr) {
        DrainFd(wakeFd_);
        TakeCommands(stop);
        continue;
      }
      auto* c = static_cast<Connection*>(events[i].data.ptr);
      if (c->state != ConnState::kClosed) OnEvent(*c, events[i].events);
    }
    ExpireTimers(Clock::now());
    for (Connection* c : graveyard_) delete c;
    graveyard_.clear();
  }
  std::vector<Connection*> all(connections_.begin(), connections_.end());
  for (Connection* c : all) Close(*c, ReplyOutcome::kDropped);
  for (Connection* c : graveyard_) delete c;
  graveyard_.clear();
  std::lock_guard lock(mutex_);
  for (const Incoming& in : incoming_) {
    ::close(in.fd);
    shared_.held.fetch_sub(1);
    if (shared_.events.handled) shared_.events.handled(in.sequence, ReplyOutcome::kDropped);
  }
  incoming_.clear();
}

void Worker::TakeCommands(bool& stop) {
  std::vector<Incoming> incoming;
  int reaps;
  {
    std::lock_guard lock(mutex_);
    incoming.swap(incoming_);
    reaps = std::exchange(reapRequests_, 0);
    stop = stop_;
  }
  for (const Incoming& in : incoming) Adopt(in);
  for (; reaps > 0 && !idle_.empty(); --reaps) Close(*idle_.front(), ReplyOutcome::kAnswered);
}

void Worker::Adopt(const Incoming& in) {
  auto* c = new Connection;
  c->fd = in.fd;
  c->sequence = in.sequence;
  c->received.reserve(1024);
  connections_.insert(c);
  epoll_event ev{};
  ev.events = EPOLLIN | EPOLLRDHUP;
  ev.data.ptr = c;
  if (::epoll_ctl(epollFd_, EPOLL_CTL_ADD, c->fd, &ev) != 0) {
    Close(*c, ReplyOutcome::kFailed);
    return;
  }
  // The last bytes of a reply left open must not wait for the client's delayed acknowledgement.
  const int one = 1;
  ::setsockopt(c->fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  // The request's time counts from the accept, not from when this thread got to it.
  SetTimer(*c, &receiving_, shared_.limits.requestTimeout);
  c->deadline = in.accepted + shared_.limits.requestTimeout;
  // A browser sends its request right after connecting; it is usually here already.
  OnReadable(*c);
}

void Worker::OnEvent(Connection& c, std::uint32_t events) {
  if (events & EPOLLERR) {
    Close(c, ReplyOutcome::kFailed);
    return;
  }
  switch (c.state) {
    case ConnState::kReceivingRequest:
    case ConnState::kLeftOpen:
      if (events & (EPOLLIN | EPOLLRDHUP | EPOLLHUP)) OnReadable(c);
      break;
    case ConnState::kSendingHeader:
    case ConnState::kSendingBody:
      if (events & EPOLLHUP) {
        Close(c, ReplyOutcome::kFailed);
      } else if (events & EPOLLOUT) {
        ContinueSending(c);
      }
      break;
    case ConnState::kClosed:
      break;
  }
}

void Worker::OnReadable(Connection& c) {
  char buf[kReadChunk];
  if (c.state == ConnState::kLeftOpen) {
    // Nothing more is answered on this connection; what arrives is read only to see the close.
    for (;;) {
      ssize_t n = ::recv(c.fd, buf, sizeof buf, 0);
      if (n > 0) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
      if (n < 0 && errno == EINTR) continue;
      Close(c, c.outcome);
      return;
    }
  }
  for (;;) {
    const std::size_t room = shared_.limits.maxRequestHeaderBytes - c.received.size();
    ssize_t n = ::recv(c.fd, buf, std::min(room, sizeof buf), 0);
    if (n > 0) {
      // Only the new bytes and the three before them can complete the empty line, so a client that
      // sends a byte at a time costs no more than one that sends all at once.
      const std::size_t from = c.received.size() > 3 ? c.received.size() - 3 : 0;
      c.received.append(buf, static_cast<std::size_t>(n));
      if (auto end = FindHeaderEnd(std::string_view(c.received).substr(from))) {
        ExecuteServerReply(c, std::string_view(c.received).substr(0, from + *end));
        return;
      }
      if (c.received.size() >= shared_.limits.maxRequestHeaderBytes) {
        Close(c, ReplyOutcome::kDropped);  // a header this long is no browser's
        return;
      }
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 && !c.received.empty()) {
      // The client has said all it will say: answer what arrived.
      c.peerClosed = true;
      ExecuteServerReply(c, c.received);
      return;
    }
    Close(c, n == 0 ? ReplyOutcome::kDropped : ReplyOutcome::kFailed);
    return;
  }
}

void Worker::ExecuteServerReply(Connection& c, std::string_view requestText) {
  const std::shared_ptr<const Settings> settings = shared_.Snapshot();
  std::optional<HttpRequest> request = ParseHTTPHeader(requestText, settings->mainDocument, settings->basePath);
  c.received.clear();
  c.received.shrink_to_fit();
  if (!request) {
    // Not answered, and the connection is the client's to close.
    c.outcome = ReplyOutcome::kNotAnswered;
    FinishReply(c);
    return;
  }
  if (SendReserved(c, *request, *settings)) return;
  const PageCharsetOf charsetOf = [this](const OpenedFile& page) -> std::optional<std::string_view> {
    PageFacts* f = FactsOf(page);
    if (!f) return ReadPageCharset(page);
    if (!f->charsetKnown) {
      f->charset = ReadPageCharset(page);
      f->charsetKnown = true;
    }
    return f->charset;
  };
  ReplyData reply = CreateReplyHTTPData(*request, RealFolder(settings->folder), *shared_.types, charsetOf);
  if (reply.replyCode == kReplyOk && !reply.file) {
    // A file that exists but cannot be opened: nothing is sent, and the connection is not the
    // server's to close, asked to keep it alive or not.
    c.outcome = ReplyOutcome::kFailed;
    FinishReply(c);
    return;
  }
  c.closeAfterReply = !request->keepAliveMissing;
  if (reply.replyCode == kReplyOk) {
    SendStreamToClient(c, std::move(reply), *request, *settings);
  } else {
    c.out = ReplyHeaderText(reply.header, kNotFoundBody.size());
    c.out += kNotFoundBody;
    c.outcome = ReplyOutcome::kNotFound;
    c.state = ConnState::kSendingHeader;
    SetTimer(c, &sending_, shared_.limits.sendStallTimeout);
    ContinueSending(c);
  }
}

bool Worker::SendReserved(Connection& c, const HttpRequest& request, const Settings& settings) {
  if (!settings.layer || settings.layer->reservedName.empty()) return false;
  const PageLayer& layer = *settings.layer;
  if (request.requestedFile != settings.basePath + layer.reservedName) return false;
  c.closeAfterReply = !request.keepAliveMissing;
  std::vector<std::string> header = ReplyHeaderLines(request.statusVersion, kReplyOk, layer.reservedType);
  header.push_back("Cache-control: " + layer.reservedCacheControl);
  c.out = ReplyHeaderText(header, layer.reservedBody.size());
  c.out += layer.reservedBody;
  c.outcome = ReplyOutcome::kAnswered;
  c.state = ConnState::kSendingHeader;
  SetTimer(c, &sending_, shared_.limits.sendStallTimeout);
  ContinueSending(c);
  return true;
}

void Worker::SendStreamToClient(Connection& c, ReplyData reply, const HttpRequest& request,
                                const Settings& settings) {
  OpenedFile& file = *reply.file;
  c.outcome = ReplyOutcome::kAnswered;
  std::optional<std::size_t> layerAt;
  if (settings.layer && settings.layer->insertAt && settings.layer->wanted && IsPageName(request.requestedFile) &&
      settings.layer->wanted(request.userAgent)) {
    PageFacts* facts = FactsOf(file);
    if (facts && facts->layerGeneration == settings.generation) {
      layerAt = facts->layerAt;
    } else {
      std::string start;
      if (!ReadAt(file.fd(), start, std::min<std::uint64_t>(reply.fileSize, kLayerSearchBytes), 0)) {
        Close(c, ReplyOutcome::kFailed);
        return;
      }
      layerAt = settings.layer->insertAt(start);
      if (layerAt && *layerAt > start.size()) layerAt.reset();
      if (facts) {
        facts->layerGeneration = settings.generation;
        facts->layerAt = layerAt;
      }
    }
  }
  // The page itself always goes from the file: only the part before the element is read, so a large
  // page costs no memory per connection.
  const std::string& element = settings.layer ? settings.layer->element : std::string();
  c.out = ReplyHeaderText(reply.header, reply.fileSize + (layerAt ? element.size() : 0));
  c.fileOffset = 0;
  if (layerAt) {
    std::string before;
    if (!ReadAt(file.fd(), before, *layerAt, 0) || before.size() != *layerAt) {
      // Shrunk or unreadable: a wrong length must never go out.
      Close(c, ReplyOutcome::kFailed);
      return;
    }
    c.out += before;
    c.out += element;
    c.fileOffset = static_cast<off_t>(*layerAt);
  }
  c.fileEnd = reply.fileSize;
  if (c.fileEnd > static_cast<std::uint64_t>(c.fileOffset)) c.file = std::move(reply.file);
  c.state = ConnState::kSendingHeader;
  SetTimer(c, &sending_, shared_.limits.sendStallTimeout);
  ContinueSending(c);
}

void Worker::ContinueSending(Connection& c) {
  bool progressed = false;
  while (c.state == ConnState::kSendingHeader) {
    const int flags = MSG_NOSIGNAL | (c.file ? MSG_MORE : 0);
    ssize_t n = ::send(c.fd, c.out.data() + c.outSent, c.out.size() - c.outSent, flags);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    if (n < 0) {
      Close(c, ReplyOutcome::kFailed);
      return;
    }
    progressed = true;
    c.outSent += static_cast<std::size_t>(n);
    if (c.outSent == c.out.size()) {
      c.out.clear();
      c.out.shrink_to_fit();
      c.state = c.file ? ConnState::kSendingBody : ConnState::kLeftOpen;
    }
  }
  while (c.state == ConnState::kSendingBody) {
    const std::uint64_t left = c.fileEnd - static_cast<std::uint64_t>(c.fileOffset);
    ssize_t n = ::sendfile(c.fd, c.file->fd(), &c.fileOffset, std::min<std::uint64_t>(left, kSendfileChunk));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    if (n <= 0) {
      // n == 0: the file has shrunk since its length went out; the connection must end.
      Close(c, ReplyOutcome::kFailed);
      return;
    }
    progressed = true;
    if (static_cast<std::uint64_t>(c.fileOffset) == c.fileEnd) {
      c.file.reset();
      c.state = ConnState::kLeftOpen;
    }
  }
  if (c.state == ConnState::kLeftOpen) {
    FinishReply(c);
    return;
  }
  if (progressed) SetTimer(c, &sending_, shared_.limits.sendStallTimeout);
  WatchWrite(c, true);
}

void Worker::FinishReply(Connection& c) {
  c.state = ConnState::kLeftOpen;
  Report(c, c.outcome);
  if (c.closeAfterReply || c.peerClosed) {
    Close(c, c.outcome);
    return;
  }
  WatchWrite(c, false);
  SetTimer(c, &idle_, shared_.limits.idleTimeout);
}

void Worker::Report(Connection& c, ReplyOutcome outcome) {
  if (c.reported) return;
  c.reported = true;
  if (shared_.events.handled) shared_.events.handled(c.sequence, outcome);
}

void Worker::Close(Connection& c, ReplyOutcome outcomeIfUnreported) {
  if (c.state == ConnState::kClosed) return;
  ClearTimer(c);
  Report(c, outcomeIfUnreported);
  char buf[kReadChunk];
  for (std::size_t drained = 0; drained < kMaxDrainOnClose;) {
    ssize_t n = ::recv(c.fd, buf, sizeof buf, MSG_DONTWAIT);
    if (n <= 0) break;
    drained += static_cast<std::size_t>(n);
  }
  ::close(c.fd);  // also leaves the epoll set
  c.fd = -1;
  c.file.reset();
  c.state = ConnState::kClosed;
  connections_.erase(&c);
  graveyard_.push_back(&c);
  if (shared_.held.fetch_sub(1) == shared_.limits.maxConnections) WakeFd(shared_.slotFd);
}

void Worker::SetTimer(Connection& c, std::list<Connection*>* list, std::chrono::milliseconds lifetime) {
  ClearTimer(c);
  c.since = Clock::now();
  c.deadline = c.since + lifetime;
  c.timerList = list;
  c.timerPos = list->insert(list->end(), &c);
  if (list == &idle_) PublishOldestIdle();
}

void Worker::ClearTimer(Connection& c) {
  if (!c.timerList) return;
  std::list<Connection*>* list = c.timerList;
  list->erase(c.timerPos);
  c.timerList = nullptr;
  if (list == &idle_) PublishOldestIdle();
}

void Worker::PublishOldestIdle() {
  oldestIdleSince_.store(idle_.empty() ? std::numeric_limits<std::int64_t>::max()
                                       : idle_.front()->since.time_since_epoch().count(),
                         std::memory_order_relaxed);
}

void Worker::WatchWrite(Connection& c, bool write) {
  if (c.wantsWrite == write) return;
  c.wantsWrite = write;
  epoll_event ev{};
  // Not EPOLLRDHUP while sending: a client that half-closed would wake the loop without end.
  ev.events = write ? EPOLLOUT : (EPOLLIN | EPOLLRDHUP);
  ev.data.ptr = &c;
  ::epoll_ctl(epollFd_, EPOLL_CTL_MOD, c.fd, &ev);
}

void Worker::ExpireTimers(Clock::time_point now) {
  while (!receiving_.empty() && receiving_.front()->deadline <= now) {
    Close(*receiving_.front(), ReplyOutcome::kDropped);
  }
  while (!sending_.empty() && sending_.front()->deadline <= now) {
    Close(*sending_.front(), ReplyOutcome::kFailed);
  }
  while (!idle_.empty() && idle_.front()->deadline <= now) {
    Close(*idle_.front(), idle_.front()->outcome);
  }
}

int Worker::NextTimeoutMs(Clock::time_point now) const {
  Clock::time_point next = Clock::time_point::max();
  for (const auto* list : {&receiving_, &sending_, &idle_}) {
    if (!list->empty()) next = std::min(next, list->front()->deadline);
  }
  if (next == Clock::time_point::max()) return -1;
  if (next <= now) return 0;
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count() + 1;
  return static_cast<int>(std::min<long long>(ms, 60'000));
}

// ---------------------------------------------------------------------------------------------

struct TWebServer::Impl {
  explicit Impl(const MimeTypes& types) { shared.types = &types; }

  Shared shared;
  std::string listenAddress = "0.0.0.0";
  unsigned workerCount = 0;

  mutable std::mutex stateMutex;  // Listen and StopListening from the user interface
  bool listening = false;
  int listenFd = -1;
  int stopFd = -1;
  int boundPort = 0;
  std::atomic<bool> stopping{false};
  std::vector<std::unique_ptr<Worker>> workers;
  std::thread acceptor;

  void Accept();
  bool WaitForSlot();
  void Stop();
};

bool TWebServer::Impl::WaitForSlot() {
  // At the limit: close the oldest idle connection of all, or wait until a slot frees.
  while (shared.held.load() >= shared.limits.maxConnections) {
    Worker* oldest = nullptr;
    std::int64_t since = std::numeric_limits<std::int64_t>::max();
    for (auto& w : workers) {
      if (w->OldestIdleSince() < since) {
        since = w->OldestIdleSince();
        oldest = w.get();
      }
    }
    if (oldest) oldest->RequestReapIdle();
    pollfd fds[2] = {{stopFd, POLLIN, 0}, {shared.slotFd, POLLIN, 0}};
    ::poll(fds, 2, 100);
    if (fds[0].revents & POLLIN) return false;
    if (fds[1].revents & POLLIN) DrainFd(shared.slotFd);
  }
  return true;
}

void TWebServer::Impl::Accept() {
  // One thread accepts, so the order of the accept events is the order of the connections; it does
  // nothing else, and hands connections over in batches.
  std::uint64_t sequence = 0;
  std::size_t next = 0;
  std::vector<std::vector<Worker::Incoming>> batches(workers.size());
  auto handOver = [&] {
    for (std::size_t i = 0; i < workers.size(); ++i) {
      if (!batches[i].empty()) workers[i]->Hand(batches[i]);
    }
  };
  for (;;) {
    pollfd fds[2] = {{stopFd, POLLIN, 0}, {listenFd, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0 && errno != EINTR) return;
    if (fds[0].revents & POLLIN) return;
    if (!(fds[1].revents & POLLIN)) continue;
    for (int n = 0; n < kAcceptBatch; ++n) {
      // Only a connection that is actually waiting makes room for itself.
      if (shared.held.load() >= shared.limits.maxConnections) {
        handOver();
        pollfd waiting{listenFd, POLLIN, 0};
        if (::poll(&waiting, 1, 0) <= 0) break;
        if (!WaitForSlot()) return;
      }
      sockaddr_in peer{};
      socklen_t peerLen = sizeof peer;
      const int fd = ::accept4(listenFd, reinterpret_cast<sockaddr*>(&peer), &peerLen, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd < 0) {
        if (errno == EINTR || errno == ECONNABORTED) continue;
        if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        break;
      }
      shared.held.fetch_add(1);
      AcceptedClient client;
      client.sequence = ++sequence;
      char text[INET_ADDRSTRLEN] = {};
      ::inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
      client.address = text;
      if (shared.events.accepted) shared.events.accepted(client);
      batches[next].push_back({fd, client.sequence, Clock::now()});
      next = (next + 1) % workers.size();
    }
    handOver();
  }
}

void TWebServer::Impl::Stop() {
  if (!listening) return;
  WakeFd(stopFd);
  if (acceptor.joinable()) acceptor.join();
  ::close(listenFd);
  listenFd = -1;
  for (auto& w : workers) w->RequestStop();
  for (auto& w : workers) w->Join();
  workers.clear();
  ::close(stopFd);
  ::close(shared.slotFd);
  stopFd = shared.slotFd = -1;
  listening = false;
  boundPort = 0;
}

TWebServer::TWebServer(const MimeTypes& types) : impl_(std::make_unique<Impl>(types)) {}

TWebServer::~TWebServer() { StopListening(); }

void TWebServer::SetMainDocument(std::string name) {
  impl_->shared.Change([&](Settings& s) { s.mainDocument = std::move(name); });
}
std::string TWebServer::MainDocument() const { return impl_->shared.Snapshot()->mainDocument; }
void TWebServer::SetBasePath(std::string prefix) {
  impl_->shared.Change([&](Settings& s) { s.basePath = std::move(prefix); });
}
std::string TWebServer::BasePath() const { return impl_->shared.Snapshot()->basePath; }
void TWebServer::SetServedFolder(std::string folder) {
  impl_->shared.Change([&](Settings& s) { s.folder = folder.empty() ? "." : std::move(folder); });
}
std::string TWebServer::ServedFolder() const { return impl_->shared.Snapshot()->folder; }
void TWebServer::SetPageLayer(std::optional<PageLayer> layer) {
  impl_->shared.Change([&](Settings& s) { s.layer = std::move(layer); });
}
void TWebServer::SetListenAddress(std::string ipv4) { impl_->listenAddress = std::move(ipv4); }
void TWebServer::SetEvents(ServerEvents events) { impl_->shared.events = std::move(events); }
void TWebServer::SetWorkerCount(unsigned count) { impl_->workerCount = count; }
void TWebServer::SetLimits(ServerLimits limits) { impl_->shared.limits = limits; }

namespace {

// Each connection may hold its socket and an open file; the usual soft limit of 1024 descriptors
// would turn a full house into refused connections and missing files.
void RaiseOpenFileLimit(std::size_t maxConnections) {
  rlimit lim{};
  if (::getrlimit(RLIMIT_NOFILE, &lim) != 0) return;
  const rlim_t wanted = static_cast<rlim_t>(2 * maxConnections + 256);
  if (lim.rlim_cur >= wanted) return;
  lim.rlim_cur = lim.rlim_max == RLIM_INFINITY ? wanted : std::min(wanted, lim.rlim_max);
  ::setrlimit(RLIMIT_NOFILE, &lim);
}

}  // namespace

Status TWebServer::Listen(int port) {
  Impl& d = *impl_;
  RaiseOpenFileLimit(d.shared.limits.maxConnections);
  {
    std::lock_guard lock(d.stateMutex);
    if (d.listening) return {};
    if (port < 0 || port > 65535) return Status::Failure("invalid port " + std::to_string(port));
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::inet_pton(AF_INET, d.listenAddress.c_str(), &addr.sin_addr) != 1) {
      return Status::Failure("invalid listen address " + d.listenAddress);
    }
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return Status::Failure(ErrnoText("socket"));
    // Lets the server come back at once after a restart while old connections linger in TIME_WAIT;
    // on Linux it does not let two servers share a port.
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      Status s = Status::Failure(ErrnoText("bind"));
      ::close(fd);
      return s;
    }
    if (::listen(fd, kListenBacklog) != 0) {
      Status s = Status::Failure(ErrnoText("listen"));
      ::close(fd);
      return s;
    }
    sockaddr_in bound{};
    socklen_t len = sizeof bound;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &len);
    d.boundPort = ntohs(bound.sin_port);
    d.listenFd = fd;
    d.stopFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    d.shared.slotFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    unsigned count = d.workerCount;
    if (count == 0) count = std::clamp(std::thread::hardware_concurrency(), 1u, kMaxWorkerThreads);
    for (unsigned i = 0; i < count; ++i) {
      d.workers.push_back(std::make_unique<Worker>(d.shared));
      d.workers.back()->Start();
    }
    d.acceptor = std::thread([&d] { d.Accept(); });
    d.listening = true;
  }
  if (d.shared.events.listening) d.shared.events.listening();
  return {};
}

void TWebServer::StopListening() {
  std::lock_guard lock(impl_->stateMutex);
  impl_->Stop();
}

bool TWebServer::Listening() const {
  std::lock_guard lock(impl_->stateMutex);
  return impl_->listening;
}

int TWebServer::BoundPort() const {
  std::lock_guard lock(impl_->stateMutex);
  return impl_->boundPort;
}

std::string TWebServer::LocalHostName() const {
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

}  // namespace kvizor::server
