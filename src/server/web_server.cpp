#include "server/web_server.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <malloc.h>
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
#include <condition_variable>
#include <cstring>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "document/save_journal.h"
#include "document/text_util.h"
#include "server/client_address.h"
#include "server/limits.h"
#include "server/listen_sockets.h"
#include "server/page_charset.h"
#include "server/result_intake.h"
#include "server/result_post.h"
#include "server/timer_lists.h"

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
// Connections taken per wake-up and listening socket. One, as the loop comes back at once while more
// wait (the sockets are level-triggered): asking again until the backlog is empty would cost a failed
// call per connection when they come one at a time.
constexpr int kAcceptBatch = 1;
// A worker that has held this many connections gives the memory back once it falls quiet, at most
// this often.
constexpr std::size_t kTrimAfterConnections = 64;
constexpr std::chrono::seconds kTrimInterval{1};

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
  std::optional<ResultsCollection> results;
  std::string pageElement;  // what a page with the layer gets: the layer's element, the reporter's after it
};

void SetPageElement(Settings& s) {
  s.pageElement = s.layer ? s.layer->element : std::string();
  if (s.layer && s.results) s.pageElement += s.results->element;
}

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
                              const PageCharsetOf& charsetOf, FolderIndex* index, int realFolderFd,
                              OpenFileCache* cache) {
  ReplyData reply;
  reply.contentType = types.GetFileMIMEType(request.requestedFile);
  bool unopenable = false;
  // Taken before the look-up, so that a change made while it runs makes its entry out of date.
  const std::optional<std::uint64_t> changes = cache && index ? index->Changes() : std::nullopt;
  if (cache) reply.file = cache->Find(request.requestedFile, changes);
  if (!reply.file) {
    reply.file = OpenServedFileInRealFolder(realFolder, request.requestedFile, &unopenable, index, realFolderFd);
    if (reply.file && cache) cache->Keep(request.requestedFile, *reply.file, changes);
  }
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
  kReceivingBody,     // a result post: reading its body, whose length the header gave
  kWritingResult,     // a result handed to the journal; answered once its line is on disk
  kSendingHeader,     // header (and an in-memory body) going out
  kSendingBody,       // the file going out
  kLeftOpen,          // answered (or not answerable); the client closes it, or the idle timer does
  kClosed,
};

struct Connection;
using ConnectionTimers = TimerList<Connection>;

struct Connection {
  int fd = -1;
  std::uint64_t sequence = 0;
  ConnState state = ConnState::kReceivingRequest;
  AddressKey address;
  bool countedForAddress = false;
  std::string received;
  std::string out;  // header, and the body when it is not sent from the file
  std::size_t outSent = 0;
  std::optional<OpenedFile> file;
  off_t fileOffset = 0;
  std::uint64_t fileEnd = 0;
  bool closeAfterReply = false;
  bool peerClosed = false;
  bool reported = false;
  std::uint32_t watched = 0;  // the events the loop waits for; 0: not in the set yet
  ReplyOutcome outcome = ReplyOutcome::kDropped;
  // Its place in one of the worker's timer lists (since: accept, last progress, reply end).
  ConnectionTimers::Hook timer;
  DeadlineSet<Connection>::Hook replyDeadline;  // the whole reply's, shrinking with what is left
  // A result post: where its body starts in `received`, and its length.
  std::size_t bodyStart = 0;
  std::size_t bodyLength = 0;
};

class Worker;

// What a connection may be taken for at the limit, best first.
enum class ReclaimKind { kIdle, kReceiving, kStalled, kCount };

struct Shared {
  const MimeTypes* types = nullptr;
  ServerEvents events;
  ServerLimits limits;
  std::size_t maxConnections = 0;  // in force while listening
  std::size_t openFilesEach = 0;   // files each loop keeps open (OpenFileCache)
  std::atomic<std::size_t> held{0};
  std::vector<int> listenFds;
  std::vector<Worker*> workers;
  FolderIndex folderIndex;

  // Numbers and reports connections in the order they are accepted, whichever thread accepts them.
  std::mutex acceptMutex;
  std::uint64_t sequence = 0;

  std::mutex addressMutex;
  std::unordered_map<AddressKey, std::size_t, AddressKeyHash> perAddress;

  // How results are taken (with the limits and the trusted proxies, set before listening), and what
  // is remembered of those taken.
  IntakeRules intakeRules;
  ResultIntake intake;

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
  explicit Worker(Shared& shared) : shared_(shared), openFiles_(shared.openFilesEach) {
    for (auto& s : oldestSince_) s.store(kNone, std::memory_order_relaxed);
  }
  ~Worker() {
    if (thread_.joinable()) {
      RequestStop();
      thread_.join();
    }
    if (epollFd_ >= 0) ::close(epollFd_);
    if (wakeFd_ >= 0) ::close(wakeFd_);
    if (realFolderFd_ >= 0) ::close(realFolderFd_);
  }
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  // Every descriptor the loop needs, before any thread runs.
  Status Init() {
    epollFd_ = ::epoll_create1(EPOLL_CLOEXEC);
    if (epollFd_ < 0) return Status::Failure(ErrnoText("epoll_create1"));
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd_ < 0) return Status::Failure(ErrnoText("eventfd"));
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.ptr = &wakeFd_;
    if (::epoll_ctl(epollFd_, EPOLL_CTL_ADD, wakeFd_, &ev) != 0) return Status::Failure(ErrnoText("epoll_ctl"));
    if (!WatchListening(true)) return Status::Failure(ErrnoText("epoll_ctl"));
    return {};
  }

  Status Start() {
    try {
      thread_ = std::thread([this] { Run(); });
    } catch (const std::system_error& e) {
      return Status::Failure(std::string("thread: ") + e.what());
    }
    return {};
  }

  void RequestReclaim(ReclaimKind kind) {
    {
      std::lock_guard lock(mutex_);
      ++reclaimRequests_[static_cast<int>(kind)];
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
  // Since when this worker's best candidate of a kind has waited (steady clock ticks), for the
  // accepting worker to pick the connection to take.
  std::int64_t OldestSince(ReclaimKind kind) const {
    return oldestSince_[static_cast<int>(kind)].load(std::memory_order_relaxed);
  }
  static constexpr std::int64_t kNone = std::numeric_limits<std::int64_t>::max();

 private:
  void Run();
  void TakeCommands(bool& stop);
  void AcceptAll();
  bool WatchListening(bool on);
  bool MakeRoom();  // false when no connection anywhere can go
  void Uncount(const AddressKey& address);
  void Adopt(int fd, std::uint64_t sequence, const AddressKey& address, bool counted);
  void OnEvent(Connection& c, std::uint32_t events);
  void OnReadable(Connection& c);
  void ExecuteServerReply(Connection& c, std::string_view request);
  // A result post: its header has arrived (false: handled; the body is not wanted), then its body.
  bool OnPostHeader(Connection& c, std::size_t headerLength, const Settings& settings);
  void OnPostBody(Connection& c);
  void SendPostReply(Connection& c, std::string_view statusVersion, int code);
  // The journal's answer for a connection's line, on the journal's thread; taken up by the loop.
  void PostJournalDone(std::uint64_t sequence, ReceivedResult received, Status status);
  void TakeJournalDone();
  void Unwatch(Connection& c);
  bool ServedFileHidden(const OpenedFile* file, const std::string& realFolder, const HttpRequest& request,
                        const Settings& settings) const;
  bool SendReserved(Connection& c, const HttpRequest& request, const Settings& settings);
  void SendStreamToClient(Connection& c, ReplyData reply, const HttpRequest& request, const Settings& settings);
  void StartSending(Connection& c);
  void ContinueSending(Connection& c);
  void FinishReply(Connection& c);
  void Report(Connection& c, ReplyOutcome outcome);
  void Close(Connection& c, ReplyOutcome outcomeIfUnreported);
  bool CloseBest(ReclaimKind kind);
  void SetTimer(Connection& c, ConnectionTimers* list, std::chrono::milliseconds lifetime,
                std::optional<Clock::time_point> since = std::nullopt);
  void ClearTimer(Connection& c);
  void SetSendDeadline(Connection& c, Clock::time_point deadline);
  void ClearSendDeadline(Connection& c);
  // Registers the connection for these events (the first time adds it to the set).
  bool Watch(Connection& c, std::uint32_t events);
  void ExpireTimers(Clock::time_point now);
  int NextTimeoutMs(Clock::time_point now) const;
  void Publish(const ConnectionTimers* list);
  void GiveMemoryBack(Clock::time_point now);
  const std::string& RealFolder(const std::string& folder);

  // What a page's content gives, read once per version of the file.
  struct PageFacts {
    OpenedFile::Identity identity;
    std::uint64_t size = 0;
    bool charsetKnown = false;
    std::optional<std::string_view> charset;
    std::uint64_t layerGeneration = 0;  // the settings the layer offset was found with; 0: not yet
    std::optional<std::size_t> layerAt;
  };
  PageFacts& FactsOf(const OpenedFile& page);

  Shared& shared_;
  int epollFd_ = -1;
  int wakeFd_ = -1;
  std::thread thread_;
  std::mutex mutex_;
  int reclaimRequests_[static_cast<int>(ReclaimKind::kCount)] = {};
  bool stop_ = false;
  std::atomic<std::int64_t> oldestSince_[static_cast<int>(ReclaimKind::kCount)];

  bool listeningWatched_ = false;
  Clock::time_point acceptResumes_ = Clock::time_point::max();

  std::unordered_set<Connection*> connections_;
  std::vector<Connection*> graveyard_;  // freed after the event batch that closed them
  // Each list holds connections whose deadlines all have the same lifetime, so it stays in
  // deadline order by appending: the request in accept order, replies by their last progress,
  // answered connections by when they were answered.
  ConnectionTimers receiving_, sending_, idle_;
  DeadlineSet<Connection> sendDeadlines_;

  std::size_t peakSinceTrim_ = 0;
  Clock::time_point lastTrim_;

  // The served folder's real path, looked up again now and then so that a folder moved or replaced
  // while serving is noticed.
  std::string realFolderOf_;
  std::string realFolder_;
  int realFolderFd_ = -1;
  std::pair<dev_t, ino_t> realFolderId_{};
  Clock::time_point realFolderExpires_;

  OpenFileCache openFiles_;
  std::uint64_t openFilesGeneration_ = 0;

  std::unordered_map<std::string, PageFacts> pageFacts_;

  // Result posts whose lines are with the journal, by connection sequence, and the journal's answers.
  std::unordered_map<std::uint64_t, Connection*> writingResults_;
  struct JournalDone {
    std::uint64_t sequence;
    ReceivedResult received;
    Status status;
  };
  std::vector<JournalDone> journalDone_;  // under mutex_
  std::size_t withJournal_ = 0;           // lines handed over and not answered yet, under mutex_
  std::condition_variable journalQuiet_;
};

Worker::PageFacts& Worker::FactsOf(const OpenedFile& page) {
  auto it = pageFacts_.find(page.path());
  if (it == pageFacts_.end()) {
    if (pageFacts_.size() >= kPageFactsCacheEntries) pageFacts_.clear();
    it = pageFacts_.emplace(page.path(), PageFacts{}).first;
  }
  PageFacts& f = it->second;
  if (!(f.identity == page.identity()) || f.size != page.size()) {
    f = PageFacts{};
    f.identity = page.identity();
    f.size = page.size();
  }
  return f;
}

const std::string& Worker::RealFolder(const std::string& folder) {
  const auto now = Clock::now();
  if (folder != realFolderOf_ || now >= realFolderExpires_) {
    realFolderOf_ = folder;
    std::string real = RealFolderPath(folder);
    // The folder held open, for opens the kernel keeps inside it; renewed with its path, so that a
    // folder replaced while serving is followed.
    if (real != realFolder_ || now >= realFolderExpires_) {
      if (realFolderFd_ >= 0) ::close(realFolderFd_);
      realFolderFd_ = real.empty() ? -1 : ::open(real.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
      struct stat st;
      std::pair<dev_t, ino_t> root{};
      if (realFolderFd_ >= 0 && ::fstat(realFolderFd_, &st) == 0) root = {st.st_dev, st.st_ino};
      // Files kept open belong to the folder they were found in.
      if (real != realFolder_ || root != realFolderId_ || realFolderFd_ < 0) openFiles_.Clear();
      realFolderId_ = root;
    }
    realFolder_ = std::move(real);
    realFolderExpires_ = now + kRealFolderLifetime;
  }
  return realFolder_;
}

bool Worker::WatchListening(bool on) {
  if (listeningWatched_ == on) return true;
  for (const int& fd : shared_.listenFds) {
    epoll_event ev{};
    // Exclusive: a new connection wakes one worker, not all of them.
    ev.events = EPOLLIN | EPOLLEXCLUSIVE;
    ev.data.ptr = const_cast<int*>(&fd);
    if (::epoll_ctl(epollFd_, on ? EPOLL_CTL_ADD : EPOLL_CTL_DEL, fd, on ? &ev : nullptr) != 0) return false;
  }
  listeningWatched_ = on;
  return true;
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
  lastTrim_ = Clock::now();
  while (!stop) {
    const int n = ::epoll_wait(epollFd_, events, kEpollBatch, NextTimeoutMs(Clock::now()));
    if (n < 0 && errno != EINTR) {
      // Cannot happen with a valid set; waiting without one would spin.
      std::this_thread::sleep_for(kAcceptPause);
    }
    bool readyToAccept = false;
    for (int i = 0; i < n; ++i) {
      void* tag = events[i].data.ptr;
      if (tag == &wakeFd_) {
        DrainFd(wakeFd_);
        TakeCommands(stop);
        TakeJournalDone();
        continue;
      }
      if (std::find_if(shared_.listenFds.begin(), shared_.listenFds.end(),
                       [tag](const int& fd) { return tag == &fd; }) != shared_.listenFds.end()) {
        readyToAccept = true;
        continue;
      }
      auto* c = static_cast<Connection*>(tag);
      if (c->state != ConnState::kClosed) OnEvent(*c, events[i].events);
    }
    if (readyToAccept && !stop) AcceptAll();
    const auto now = Clock::now();
    if (!listeningWatched_ && now >= acceptResumes_ && !stop) {
      acceptResumes_ = WatchListening(true) ? Clock::time_point::max() : now + kAcceptPause;
    }
    ExpireTimers(now);
    for (Connection* c : graveyard_) delete c;
    graveyard_.clear();
    GiveMemoryBack(now);
  }
  // The journal calls back into this worker: it must not go while a line of its connections is there.
  {
    std::unique_lock lock(mutex_);
    journalQuiet_.wait(lock, [&] { return withJournal_ == 0; });
  }
  TakeJournalDone();
  std::vector<Connection*> all(connections_.begin(), connections_.end());
  for (Connection* c : all) Close(*c, ReplyOutcome::kDropped);
  for (Connection* c : graveyard_) delete c;
  graveyard_.clear();
}

namespace {
// Hands freed heap pages back to the kernel. Under AddressSanitizer the heap is the sanitizer's own and
// glibc's arenas were never set up: trimming them reads through a null arena.
void TrimHeap() {
#if defined(__SANITIZE_ADDRESS__)
  return;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return;
#else
  ::malloc_trim(0);
#endif
#else
  ::malloc_trim(0);
#endif
}
}  // namespace

void Worker::GiveMemoryBack(Clock::time_point now) {
  // Memory freed by thousands of connections stays with the process unless handed back; done when a
  // busy worker falls quiet, not after every request.
  peakSinceTrim_ = std::max(peakSinceTrim_, connections_.size());
  if (!connections_.empty() || peakSinceTrim_ < kTrimAfterConnections || now - lastTrim_ < kTrimInterval) return;
  TrimHeap();
  peakSinceTrim_ = 0;
  lastTrim_ = now;
}

void Worker::TakeCommands(bool& stop) {
  int reclaims[static_cast<int>(ReclaimKind::kCount)];
  {
    std::lock_guard lock(mutex_);
    for (int k = 0; k < static_cast<int>(ReclaimKind::kCount); ++k) reclaims[k] = std::exchange(reclaimRequests_[k], 0);
    stop = stop_;
  }
  for (int k = 0; k < static_cast<int>(ReclaimKind::kCount); ++k) {
    for (; reclaims[k] > 0; --reclaims[k]) {
      // Taken by another worker's connection in the meantime: the next best of any kind will do.
      if (!CloseBest(static_cast<ReclaimKind>(k))) break;
    }
  }
}

bool Worker::CloseBest(ReclaimKind kind) {
  switch (kind) {
    case ReclaimKind::kIdle:
      if (idle_.empty()) return false;
      Close(*idle_.Front(), idle_.Front()->outcome);
      return true;
    case ReclaimKind::kReceiving:
      if (receiving_.empty()) return false;
      Close(*receiving_.Front(), ReplyOutcome::kDropped);
      return true;
    case ReclaimKind::kStalled:
      if (sending_.empty() || Clock::now() - sending_.Front()->timer.since < kReclaimStalledAfter) return false;
      Close(*sending_.Front(), ReplyOutcome::kFailed);
      return true;
    case ReclaimKind::kCount:
      break;
  }
  return false;
}

void Worker::Uncount(const AddressKey& address) {
  std::lock_guard lock(shared_.addressMutex);
  auto it = shared_.perAddress.find(address);
  if (it != shared_.perAddress.end() && --it->second == 0) shared_.perAddress.erase(it);
}

bool Worker::MakeRoom() {
  // The connection of all workers that has waited longest, of the best kind there is.
  const std::int64_t stalledBefore = (Clock::now() - kReclaimStalledAfter).time_since_epoch().count();
  for (int k = 0; k < static_cast<int>(ReclaimKind::kCount); ++k) {
    const auto kind = static_cast<ReclaimKind>(k);
    Worker* best = nullptr;
    std::int64_t since = kNone;
    for (Worker* w : shared_.workers) {
      const std::int64_t s = w->OldestSince(kind);
      if (s < since) {
        since = s;
        best = w;
      }
    }
    if (!best || (kind == ReclaimKind::kStalled && since > stalledBefore)) continue;
    if (best == this) {
      if (CloseBest(kind)) return true;
    } else {
      best->RequestReclaim(kind);
      return true;
    }
  }
  return false;
}

void Worker::AcceptAll() {
  for (int round = 0; round < kAcceptBatch; ++round) {
    bool any = false;
    for (const int listenFd : shared_.listenFds) {
      sockaddr_storage peer{};
      socklen_t peerLen = sizeof peer;
      const int fd = ::accept4(listenFd, reinterpret_cast<sockaddr*>(&peer), &peerLen, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd < 0) {
        if (errno == EINTR || errno == ECONNABORTED || errno == EPERM || errno == EPROTO) {
          any = true;
          continue;
        }
        if (OutOfResources(errno)) {
          // No descriptor for it: give one back if any connection can go, else wait a moment
          // instead of being woken for the same connection again and again.
          if (!MakeRoom() || connections_.empty()) {
            WatchListening(false);
            acceptResumes_ = Clock::now() + kAcceptPause;
          }
          return;
        }
        continue;  // EAGAIN: nothing more waiting on this socket
      }
      any = true;
      const Peer p = PeerOf(peer);
      bool counted = false;
      // A proxy brings the connections of a whole school.
      const auto& proxies = shared_.intakeRules.trustedProxies;
      const bool proxy = std::find(proxies.begin(), proxies.end(), p.key) != proxies.end();
      if (!p.loopback && !proxy) {
        std::lock_guard lock(shared_.addressMutex);
        std::size_t& n = shared_.perAddress[p.key];
        if (n >= shared_.limits.maxConnectionsPerAddress) {
          ::close(fd);  // one machine's share is full: refused
          continue;
        }
        ++n;
        counted = true;
      }
      // At the limit a new connection takes the place of one that can best go; with none to go
      // it is refused. The count may run over the limit by the few whose places are being freed.
      if (shared_.held.fetch_add(1) + 1 > shared_.maxConnections && !MakeRoom()) {
        shared_.held.fetch_sub(1);
        if (counted) Uncount(p.key);
        ::close(fd);
        continue;
      }
      std::uint64_t sequence;
      {
        std::lock_guard lock(shared_.acceptMutex);
        sequence = ++shared_.sequence;
        if (shared_.events.accepted) shared_.events.accepted(AcceptedClient{sequence, p.text});
      }
      Adopt(fd, sequence, p.key, counted);
    }
    if (!any) return;
  }
}

void Worker::Adopt(int fd, std::uint64_t sequence, const AddressKey& address, bool counted) {
  auto* c = new Connection;
  c->fd = fd;
  c->sequence = sequence;
  c->address = address;
  c->countedForAddress = counted;
  connections_.insert(c);
  SetTimer(*c, &receiving_, shared_.limits.requestTimeout);
  // A browser sends its request right after connecting; it is usually here already, and then the
  // connection is answered without ever waiting in the event set.
  OnReadable(*c);
}

void Worker::OnEvent(Connection& c, std::uint32_t events) {
  if (events & EPOLLERR) {
    Close(c, ReplyOutcome::kFailed);
    return;
  }
  switch (c.state) {
    case ConnState::kReceivingRequest:
    case ConnState::kReceivingBody:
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
    case ConnState::kWritingResult:  // not watched meanwhile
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
    const bool body = c.state == ConnState::kReceivingBody;
    const std::size_t room = body ? c.bodyStart + c.bodyLength - c.received.size()
                                  : shared_.limits.maxRequestHeaderBytes - c.received.size();
    ssize_t n = ::recv(c.fd, buf, std::min(room, sizeof buf), 0);
    if (n > 0 && body) {
      c.received.append(buf, static_cast<std::size_t>(n));
      if (c.received.size() >= c.bodyStart + c.bodyLength) {
        OnPostBody(c);
        return;
      }
      continue;
    }
    if (n > 0) {
      // Only the new bytes and the three before them can complete the empty line, so a client that
      // sends a byte at a time costs no more than one that sends all at once.
      const std::size_t from = c.received.size() > 3 ? c.received.size() - 3 : 0;
      c.received.append(buf, static_cast<std::size_t>(n));
      if (auto end = FindHeaderEnd(std::string_view(c.received).substr(from))) {
        if (IsPostRequest(c.received) && !OnPostHeader(c, from + *end, *shared_.Snapshot())) return;
        ExecuteServerReply(c, std::string_view(c.received).substr(0, from + *end));
        return;
      }
      if (c.received.size() >= shared_.limits.maxRequestHeaderBytes) {
        Close(c, ReplyOutcome::kDropped);  // a header this long is no browser's
        return;
      }
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      Watch(c, EPOLLIN | EPOLLRDHUP);
      return;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 && body) {
      Close(c, ReplyOutcome::kDropped);  // a result cut short is no result
      return;
    }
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
    PageFacts& f = FactsOf(page);
    if (!f.charsetKnown) {
      f.charset = ReadPageCharset(page);
      f.charsetKnown = true;
    }
    return f.charset;
  };
  const std::string& realFolder = RealFolder(settings->folder);
  if (settings->generation != openFilesGeneration_) {
    // "Refresh", or other settings: every file is looked up afresh.
    openFiles_.Clear();
    openFilesGeneration_ = settings->generation;
  }
  ReplyData reply = CreateReplyHTTPData(*request, realFolder, *shared_.types, charsetOf, &shared_.folderIndex,
                                        realFolderFd_, &openFiles_);
  if (reply.replyCode == kReplyOk && ServedFileHidden(reply.file ? &*reply.file : nullptr, realFolder, *request, *settings)) {
    reply.file.reset();
    reply.replyCode = kReplyNotFound;
    reply.header = ReplyHeaderLines(request->statusVersion, reply.replyCode, reply.contentType);
  }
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
    StartSending(c);
  }
}

namespace {
// A segment of a name, between separators, that starts like the save journal's folders.
bool NamesSaveJournal(std::string_view path) {
  const std::string_view prefix = kKeepFolderPrefix;
  std::size_t pos = 0;
  while (pos <= path.size()) {
    std::size_t end = path.find_first_of("/\\", pos);
    if (end == std::string_view::npos) end = path.size();
    if (LowerAscii(path.substr(pos, end - pos)).rfind(prefix, 0) == 0) return true;
    pos = end + 1;
  }
  return false;
}
}  // namespace

bool Worker::ServedFileHidden(const OpenedFile* file, const std::string& realFolder, const HttpRequest& request,
                              const Settings& settings) const {
  // Pupils' names, grades and addresses are the teacher's, and what a cut-off save kept is no page; either
  // may sit in the served folder, under any spelling a case-blind look-up finds.
  if (NamesSaveJournal(request.requestedFile)) return true;
  if (!file) return false;
  if (NamesSaveJournal(std::string_view(file->path()).substr(std::min(realFolder.size(), file->path().size()))))
    return true;
  return settings.results && settings.results->journal->IsJournalFile(file->identity().device, file->identity().inode);
}

bool Worker::SendReserved(Connection& c, const HttpRequest& request, const Settings& settings) {
  if (!settings.layer || settings.layer->reservedName.empty()) return false;
  const PageLayer& layer = *settings.layer;
  const std::string* body = &layer.reservedBody;
  const std::string* type = &layer.reservedType;
  if (request.requestedFile != settings.basePath + layer.reservedName) {
    if (!settings.results || settings.results->reservedName.empty() ||
        request.requestedFile != settings.basePath + settings.results->reservedName) {
      return false;
    }
    body = &settings.results->reservedBody;
    type = &settings.results->reservedType;
  }
  c.closeAfterReply = !request.keepAliveMissing;
  std::vector<std::string> header = ReplyHeaderLines(request.statusVersion, kReplyOk, *type);
  header.push_back("Cache-control: " + layer.reservedCacheControl);
  c.out = ReplyHeaderText(header, body->size());
  c.out += *body;
  c.outcome = ReplyOutcome::kAnswered;
  StartSending(c);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Result posts. The body is read only once its length is known to be small, within the time the
// header had; whatever the outcome, the connection is closed after the one reply.

bool Worker::OnPostHeader(Connection& c, std::size_t headerLength, const Settings& settings) {
  const PostHead head = ParsePostHead(std::string_view(c.received).substr(0, headerLength));
  // Any other post is handled as it always was.
  if (!IsResultTarget(head.target)) return true;
  if (!settings.results) {
    // A page that has a reporter while no journal is kept must learn so at once, not wait for a timeout.
    SendPostReply(c, head.statusVersion, 404);
  } else if (head.malformed) {
    SendPostReply(c, head.statusVersion, 400);
  } else if (head.contentLength > kMaxResultBodyBytes) {
    SendPostReply(c, head.statusVersion, 413);
  } else {
    c.state = ConnState::kReceivingBody;
    c.bodyStart = headerLength;
    c.bodyLength = head.contentLength;
    if (c.received.size() >= headerLength + head.contentLength) {
      OnPostBody(c);
    } else {
      Watch(c, EPOLLIN | EPOLLRDHUP);
    }
  }
  return false;
}

void Worker::OnPostBody(Connection& c) {
  const std::shared_ptr<const Settings> settings = shared_.Snapshot();
  const std::string_view header = std::string_view(c.received).substr(0, c.bodyStart);
  const std::string statusVersion = StatusVersionOf(header);
  if (!settings->results) {
    SendPostReply(c, statusVersion, 503);  // collecting was switched off meanwhile
    return;
  }
  IntakeDecision d = shared_.intake.Take(header, std::string_view(c.received).substr(c.bodyStart, c.bodyLength),
                                         c.address, shared_.intakeRules, settings->mainDocument, Clock::now(),
                                         std::time(nullptr), settings->results->hostName);
  if (d.answer != 0) {
    SendPostReply(c, statusVersion, d.answer);
    return;
  }
  // Nothing to read or send until the journal answers; the connection waits on no timer, since the
  // line is written whatever happens to it.
  c.received.clear();
  c.received.shrink_to_fit();
  c.out = statusVersion;  // kept for the answer
  c.state = ConnState::kWritingResult;
  ClearTimer(c);
  Unwatch(c);
  writingResults_[c.sequence] = &c;
  {
    std::lock_guard lock(mutex_);
    ++withJournal_;
  }
  settings->results->journal->AppendLine(
      std::move(d.line), [this, sequence = c.sequence, received = std::move(d.received)](Status s) mutable {
        PostJournalDone(sequence, std::move(received), std::move(s));
      });
}

void Worker::PostJournalDone(std::uint64_t sequence, ReceivedResult received, Status status) {
  bool first, quiet;
  {
    std::lock_guard lock(mutex_);
    first = journalDone_.empty();
    journalDone_.push_back(JournalDone{sequence, std::move(received), std::move(status)});
    quiet = --withJournal_ == 0;
  }
  if (quiet) journalQuiet_.notify_all();
  // A batch answers many lines at once: the loop is woken once and takes them all.
  if (first) WakeFd(wakeFd_);
}

void Worker::TakeJournalDone() {
  std::vector<JournalDone> done;
  {
    std::lock_guard lock(mutex_);
    done.swap(journalDone_);
  }
  for (JournalDone& d : done) {
    const bool written = d.status.ok();
    // Not in the journal: the page's retry must be written, not taken for a line already there.
    if (!written) shared_.intake.NotWritten(d.received.result.sendId);
    if (written && shared_.events.resultReceived) shared_.events.resultReceived(d.received);
    auto it = writingResults_.find(d.sequence);
    if (it == writingResults_.end()) continue;  // the server let the connection go meanwhile
    Connection& c = *it->second;
    writingResults_.erase(it);
    const std::string statusVersion = std::move(c.out);
    c.out.clear();
    SendPostReply(c, statusVersion, written ? 204 : 503);  // a 503 has the page try again
  }
}

void Worker::Unwatch(Connection& c) {
  if (!c.watched) return;
  ::epoll_ctl(epollFd_, EPOLL_CTL_DEL, c.fd, nullptr);
  c.watched = 0;
}

void Worker::SendPostReply(Connection& c, std::string_view statusVersion, int code) {
  c.received.clear();
  c.received.shrink_to_fit();
  c.closeAfterReply = true;
  c.outcome = code == 204 ? ReplyOutcome::kAnswered : ReplyOutcome::kRefused;
  c.out = PostReplyText(statusVersion, code);
  StartSending(c);
}

void Worker::SendStreamToClient(Connection& c, ReplyData reply, const HttpRequest& request,
                                const Settings& settings) {
  OpenedFile& file = *reply.file;
  c.outcome = ReplyOutcome::kAnswered;
  std::optional<std::size_t> layerAt;
  if (settings.layer && settings.layer->insertAt && settings.layer->wanted && IsPageName(request.requestedFile) &&
      settings.layer->wanted(request.userAgent)) {
    PageFacts& facts = FactsOf(file);
    if (facts.layerGeneration == settings.generation) {
      layerAt = facts.layerAt;
    } else {
      std::string start;
      if (!ReadAt(file.fd(), start, std::min<std::uint64_t>(reply.fileSize, kLayerSearchBytes), 0)) {
        Close(c, ReplyOutcome::kFailed);
        return;
      }
      layerAt = settings.layer->insertAt(start);
      if (layerAt && *layerAt > start.size()) layerAt.reset();
      facts.layerGeneration = settings.generation;
      facts.layerAt = layerAt;
    }
  }
  // The page itself always goes from the file: only the part before the element is read, so a large
  // page costs no memory per connection.
  const std::string& element = settings.pageElement;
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
  StartSending(c);
}

namespace {
std::chrono::milliseconds TimeToSend(std::uint64_t bytes, const ServerLimits& limits) {
  const std::uint64_t rate = std::max<std::uint64_t>(limits.minSendBytesPerSecond, 1);
  return limits.sendGrace + std::chrono::milliseconds(bytes * 1000 / rate);
}

// What is still to go of the reply: the rest of the header (and in-memory body), then of the file.
std::uint64_t BytesLeft(const Connection& c) {
  return (c.out.size() - c.outSent) + (c.file ? c.fileEnd - static_cast<std::uint64_t>(c.fileOffset) : 0);
}
}  // namespace

void Worker::StartSending(Connection& c) {
  if (!c.closeAfterReply && !c.peerClosed) {
    // The reply's last bytes on a connection left open must not wait for the client's delayed
    // acknowledgement; one closed after the reply pushes them out with its close.
    const int one = 1;
    ::setsockopt(c.fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  } else if (c.file) {
    // Closed after the reply: held back until the close, the header, the file and the end of the
    // connection leave in as few packets as they fill.
    const int one = 1;
    ::setsockopt(c.fd, IPPROTO_TCP, TCP_CORK, &one, sizeof one);
  }
  c.state = ConnState::kSendingHeader;
  SetTimer(c, &sending_, shared_.limits.sendStallTimeout);
  SetSendDeadline(c, Clock::now() + TimeToSend(BytesLeft(c), shared_.limits));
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
      c.outSent = 0;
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
  if (progressed) {
    SetTimer(c, &sending_, shared_.limits.sendStallTimeout);
    // What is left must go at the slowest rate allowed; a deadline only ever comes closer.
    SetSendDeadline(c, std::min(c.replyDeadline.at, Clock::now() + TimeToSend(BytesLeft(c), shared_.limits)));
  }
  // Not EPOLLRDHUP while sending: a client that half-closed would wake the loop without end.
  Watch(c, EPOLLOUT);
}

void Worker::FinishReply(Connection& c) {
  c.state = ConnState::kLeftOpen;
  ClearSendDeadline(c);
  Report(c, c.outcome);
  if (c.closeAfterReply || c.peerClosed) {
    Close(c, c.outcome);
    return;
  }
  SetTimer(c, &idle_, shared_.limits.idleTimeout);
  Watch(c, EPOLLIN | EPOLLRDHUP);
}

void Worker::Report(Connection& c, ReplyOutcome outcome) {
  if (c.reported) return;
  c.reported = true;
  if (shared_.events.handled) shared_.events.handled(c.sequence, outcome);
}

void Worker::Close(Connection& c, ReplyOutcome outcomeIfUnreported) {
  if (c.state == ConnState::kClosed) return;
  ClearTimer(c);
  ClearSendDeadline(c);
  Report(c, outcomeIfUnreported);
  char buf[kReadChunk];
  for (std::size_t drained = 0; drained < kMaxDrainOnClose;) {
    ssize_t n = ::recv(c.fd, buf, sizeof buf, MSG_DONTWAIT);
    if (n <= 0) break;
    drained += static_cast<std::size_t>(n);
  }
  // Given back before the client can see the close, so that its next connection finds its share free.
  if (c.countedForAddress) Uncount(c.address);
  shared_.held.fetch_sub(1);
  ::close(c.fd);  // also leaves the epoll set
  c.fd = -1;
  c.file.reset();
  c.state = ConnState::kClosed;
  connections_.erase(&c);
  writingResults_.erase(c.sequence);
  graveyard_.push_back(&c);
}

void Worker::SetTimer(Connection& c, ConnectionTimers* list, std::chrono::milliseconds lifetime,
                      std::optional<Clock::time_point> since) {
  if (c.timer.list && c.timer.list != list) ClearTimer(c);
  if (list->Put(c, since.value_or(Clock::now()), lifetime)) Publish(list);
}

void Worker::ClearTimer(Connection& c) {
  ConnectionTimers* list = c.timer.list;
  if (list && list->Remove(c)) Publish(list);
}

void Worker::SetSendDeadline(Connection& c, Clock::time_point deadline) { sendDeadlines_.Set(c, deadline); }

void Worker::ClearSendDeadline(Connection& c) { sendDeadlines_.Clear(c); }

void Worker::Publish(const ConnectionTimers* list) {
  const ReclaimKind kind = list == &idle_ ? ReclaimKind::kIdle
                           : list == &receiving_ ? ReclaimKind::kReceiving
                                                 : ReclaimKind::kStalled;
  const Connection* front = list->Front();
  oldestSince_[static_cast<int>(kind)].store(front ? front->timer.since.time_since_epoch().count() : kNone,
                                             std::memory_order_relaxed);
}

bool Worker::Watch(Connection& c, std::uint32_t events) {
  if (c.watched == events) return true;
  epoll_event ev{};
  ev.events = events;
  ev.data.ptr = &c;
  if (::epoll_ctl(epollFd_, c.watched ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, c.fd, &ev) != 0) {
    Close(c, ReplyOutcome::kFailed);
    return false;
  }
  c.watched = events;
  return true;
}

void Worker::ExpireTimers(Clock::time_point now) {
  while (Connection* c = receiving_.Due(now)) Close(*c, ReplyOutcome::kDropped);
  while (Connection* c = sending_.Due(now)) Close(*c, ReplyOutcome::kFailed);
  while (Connection* c = sendDeadlines_.Due(now)) Close(*c, ReplyOutcome::kFailed);
  while (Connection* c = idle_.Due(now)) Close(*c, c->outcome);
}

int Worker::NextTimeoutMs(Clock::time_point now) const {
  Clock::time_point next = acceptResumes_;
  for (const auto* list : {&receiving_, &sending_, &idle_}) {
    if (!list->empty()) next = std::min(next, list->Front()->timer.deadline);
  }
  if (!sendDeadlines_.empty()) next = std::min(next, sendDeadlines_.Earliest());
  // The heap is trimmed only once the worker holds no connection (GiveMemoryBack): waking for it
  // earlier would find it not due yet, again and again, for as long as a connection stays open.
  if (peakSinceTrim_ >= kTrimAfterConnections && connections_.empty())
    next = std::min(next, lastTrim_ + kTrimInterval);
  if (next == Clock::time_point::max()) return -1;
  if (next <= now) return 0;
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count() + 1;
  return static_cast<int>(std::min<long long>(ms, 60'000));
}

// ---------------------------------------------------------------------------------------------

struct TWebServer::Impl {
  explicit Impl(const MimeTypes& types) { shared.types = &types; }

  Shared shared;
  std::string listenAddress;  // empty: every address of both families
  unsigned workerCount = 0;

  mutable std::mutex stateMutex;  // Listen and StopListening from the user interface
  bool listening = false;
  int boundPort = 0;
  std::string lastError;
  bool lastPortTaken = false;
  std::vector<std::unique_ptr<Worker>> workers;

  Status OpenListening(int port);
  void CloseAll();
};

Status TWebServer::Impl::OpenListening(int port) {
  ListeningSocket socket = OpenListeningSocket(listenAddress, port);
  if (socket.fd >= 0) shared.listenFds.push_back(socket.fd);
  lastPortTaken = socket.portTaken;
  boundPort = socket.boundPort;
  return socket.status;
}

void TWebServer::Impl::CloseAll() {
  for (auto& w : workers) w->RequestStop();
  for (auto& w : workers) w->Join();
  workers.clear();
  shared.workers.clear();
  for (int fd : shared.listenFds) ::close(fd);
  shared.listenFds.clear();
  {
    std::lock_guard lock(shared.addressMutex);
    shared.perAddress.clear();
  }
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
  impl_->shared.Change([&](Settings& s) {
    s.layer = std::move(layer);
    SetPageElement(s);
  });
}
void TWebServer::SetResultsJournal(std::optional<ResultsCollection> results) {
  impl_->shared.Change([&](Settings& s) {
    s.results = std::move(results);
    if (s.results && !s.results->journal) s.results.reset();
    SetPageElement(s);
  });
}
void TWebServer::SetListenAddress(std::string address) { impl_->listenAddress = std::move(address); }
void TWebServer::SetEvents(ServerEvents events) { impl_->shared.events = std::move(events); }
void TWebServer::SetWorkerCount(unsigned count) { impl_->workerCount = count; }
void TWebServer::SetLimits(ServerLimits limits) {
  impl_->shared.limits = limits;
  impl_->shared.intakeRules.maxResultsPerAddressPerMinute = limits.maxResultsPerAddressPerMinute;
  impl_->shared.intakeRules.maxResultSenderAddresses = limits.maxResultSenderAddresses;
}
Status TWebServer::SetTrustedProxies(const std::vector<std::string>& addresses) {
  std::vector<AddressKey> keys;
  for (const std::string& a : addresses) {
    auto key = ParseAddressKey(a);
    if (!key) return Status::Failure("not a numeric address: " + a);
    keys.push_back(*key);
  }
  impl_->shared.intakeRules.trustedProxies = std::move(keys);
  return {};
}

Status TWebServer::Listen(int port) {
  Impl& d = *impl_;
  {
    std::lock_guard lock(d.stateMutex);
    if (d.listening) return {};
    d.lastError.clear();
    d.lastPortTaken = false;
    auto fail = [&](Status s) {
      d.lastError = s.error().Describe();
      d.CloseAll();
      return s;
    };
    if (port < 0 || port > 65535) return fail(Status::Failure("invalid port " + std::to_string(port)));
    unsigned count = d.workerCount;
    if (count == 0) {
      // The processors this process may run on, not all the machine has: more loops than that
      // would only take turns.
      cpu_set_t cpus;
      CPU_ZERO(&cpus);
      const int usable = ::sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 0;
      count = usable > 0 ? static_cast<unsigned>(usable) : std::thread::hardware_concurrency();
      count = std::clamp(count, 1u, kMaxWorkerThreads);
    }

    // The connections get what the open-file limit leaves beyond the server's own descriptors.
    const rlim_t limit = RaiseOpenFileLimit(static_cast<rlim_t>(2 * kMaxConnectionsCeiling + kReservedDescriptors));
    // Files kept open only where the limit leaves plenty: under a tight one, every descriptor goes
    // to the connections.
    d.shared.openFilesEach = limit >= kKeepFilesOpenFromLimit ? kOpenFilesKeptPerLoop : 0;
    const std::size_t own = kReservedDescriptors + 2 * count + 2 + count * d.shared.openFilesEach;
    const std::size_t room = limit > own ? (static_cast<std::size_t>(limit) - own) / 2 : 0;
    std::size_t maxConnections = std::min(room, kMaxConnectionsCeiling);
    if (d.shared.limits.maxConnections > 0) maxConnections = std::min(maxConnections, d.shared.limits.maxConnections);
    const std::size_t needed = d.shared.limits.maxConnections > 0 ? d.shared.limits.maxConnections : kMinConnections;
    if (maxConnections < std::min(needed, kMinConnections)) {
      return fail(Status::Failure("the open-file limit of " + std::to_string(limit) +
                                  " leaves no room to serve; it needs to be at least " +
                                  std::to_string(own + 2 * kMinConnections)));
    }
    d.shared.maxConnections = maxConnections;

    if (Status s = d.OpenListening(port); !s.ok()) return fail(s);
    for (unsigned i = 0; i < count; ++i) {
      d.workers.push_back(std::make_unique<Worker>(d.shared));
      d.shared.workers.push_back(d.workers.back().get());
      if (Status s = d.workers.back()->Init(); !s.ok()) return fail(s);
    }
    for (auto& w : d.workers) {
      if (Status s = w->Start(); !s.ok()) return fail(s);
    }
    d.listening = true;
  }
  if (d.shared.events.listening) d.shared.events.listening();
  return {};
}

void TWebServer::StopListening() {
  std::lock_guard lock(impl_->stateMutex);
  if (impl_->listening) impl_->CloseAll();
}

bool TWebServer::Listening() const {
  std::lock_guard lock(impl_->stateMutex);
  return impl_->listening;
}

int TWebServer::BoundPort() const {
  std::lock_guard lock(impl_->stateMutex);
  return impl_->boundPort;
}

bool TWebServer::LastListenFailedOnTakenPort() const {
  std::lock_guard lock(impl_->stateMutex);
  return impl_->lastPortTaken;
}

std::string TWebServer::LastListenError() const {
  std::lock_guard lock(impl_->stateMutex);
  return impl_->lastError;
}

std::size_t TWebServer::MaxConnections() const {
  std::lock_guard lock(impl_->stateMutex);
  return impl_->listening ? impl_->shared.maxConnections : 0;
}

std::string TWebServer::LocalHostName() const {
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

}  // namespace kvizor::server
