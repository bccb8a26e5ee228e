// kvizor-cli serve: the server panel's "Открыть" and "Включить" without the window.
#include <arpa/inet.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <memory>
#include <string>
#include <vector>

#include "browser/layer.h"
#include "browser/results_layer.h"
#include "browser/served_layers.h"
#include "document/cp1251.h"
#include "document/file_names.h"
#include "document/save_journal.h"
#include "document/text_util.h"
#include "server/host_names.h"
#include "server/results_board.h"
#include "server/server_panel.h"
#include "server/web_server.h"
#include "verbs.h"

namespace kvizor::cli {
namespace {

constexpr const char* kSynopsis =
    "serve DIR [--port N] [--host ADDR] [--document NAME] [--no-layer] [--journal FILE.csv] "
    "[--trusted-proxy ADDR[,ADDR...]]";
// The panel moves on by one port per press; the command line gives up after this many.
constexpr int kMaxPortTries = 20;
constexpr int kPanelRefreshMs = 20;

// The server's events, carried to the main thread, which alone touches the panel (as the window's
// thread would).
class EventQueue {
 public:
  EventQueue() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
  ~EventQueue() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool ok() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  void Post(std::function<void()> event) {
    bool wasEmpty;
    {
      std::lock_guard lock(mutex_);
      wasEmpty = events_.empty();
      events_.push_back(std::move(event));
    }
    // One wake-up per batch: under load the main thread takes many events at a time.
    if (wasEmpty) {
      const std::uint64_t one = 1;
      [[maybe_unused]] ssize_t n = ::write(fd_, &one, sizeof one);
    }
  }
  void RunPending() {
    std::uint64_t value;
    [[maybe_unused]] ssize_t n = ::read(fd_, &value, sizeof value);
    std::deque<std::function<void()>> events;
    {
      std::lock_guard lock(mutex_);
      events.swap(events_);
    }
    for (auto& e : events) e();
  }

 private:
  int fd_;
  std::mutex mutex_;
  std::deque<std::function<void()>> events_;
};

// One line per result taken: "результат: PUPIL, PAGE: RIGHT из QUESTIONS (PERCENT%), GRADE — ADDRESS".
std::string ResultLine(const server::ReceivedResult& r) {
  std::string line = "результат: " + r.result.pupil + ", " + r.result.page + ": " + std::to_string(r.result.right) +
                     " из " + std::to_string(r.result.questions) + " (" + std::to_string(r.result.percent) + "%)";
  if (!r.result.grade.empty()) line += ", " + r.result.grade;
  line += " — " + (r.clientHost.empty() ? r.clientAddress : r.clientHost + " " + r.clientAddress);
  return line;
}

void PrintCore(std::FILE* out, const std::string& coreText) {
  std::fprintf(out, "%s\n", Cp1251ToUtf8(coreText).c_str());
  std::fflush(out);
}

}  // namespace

int RunServe(const Args& args) {
  std::string dir;
  std::string host;
  std::string document = kIndexPageName;
  int port = server::kDefaultPort;
  bool layer = true;
  std::string journalPath;
  std::vector<std::string> trustedProxies;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& into) {
      if (i + 1 >= args.size()) return false;
      into = args[++i];
      return true;
    };
    std::string text;
    if (a == "--port") {
      if (!value(text)) return Usage(kSynopsis);
      const auto p = ParseWholeNumber(text, 1, 65535);
      if (!p) return Usage(kSynopsis);
      port = static_cast<int>(*p);
    } else if (a == "--host") {
      if (!value(host)) return Usage(kSynopsis);
    } else if (a == "--document") {
      if (!value(document) || document.empty()) return Usage(kSynopsis);
    } else if (a == "--journal") {
      if (!value(journalPath) || journalPath.empty()) return Usage(kSynopsis);
    } else if (a == "--trusted-proxy") {
      if (!value(text) || text.empty()) return Usage(kSynopsis);
      for (std::size_t from = 0; from <= text.size();) {
        std::size_t comma = text.find(',', from);
        if (comma == std::string::npos) comma = text.size();
        trustedProxies.push_back(text.substr(from, comma - from));
        from = comma + 1;
      }
    } else if (a == "--no-layer") {
      layer = false;
    } else if (!a.empty() && a[0] == '-') {
      return Usage(kSynopsis);
    } else if (dir.empty()) {
      dir = a;
    } else {
      return Usage(kSynopsis);
    }
  }
  if (dir.empty()) return Usage(kSynopsis);
  in_addr parsed4{};
  in6_addr parsed6{};
  std::string bareHost = host;
  if (bareHost.size() > 2 && bareHost.front() == '[' && bareHost.back() == ']') bareHost = bareHost.substr(1, bareHost.size() - 2);
  const bool ipv6Host = !host.empty() && ::inet_pton(AF_INET6, bareHost.c_str(), &parsed6) == 1;
  if (!host.empty() && !ipv6Host && ::inet_pton(AF_INET, host.c_str(), &parsed4) != 1) {
    std::fprintf(stderr, "kvizor-cli: --host takes an IPv4 or IPv6 address, not %s\n", host.c_str());
    return Usage(kSynopsis);
  }
  struct stat st;
  if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    std::fprintf(stderr, "kvizor-cli: %s is not a folder\n", dir.c_str());
    return kExitFailure;
  }

  server::TWebServer webServer;
  if (Status s = webServer.SetTrustedProxies(trustedProxies); !s.ok()) {
    std::fprintf(stderr, "kvizor-cli: --trusted-proxy takes numeric addresses: %s\n", s.error().Describe().c_str());
    return Usage(kSynopsis);
  }
  if (!trustedProxies.empty() && journalPath.empty())
    std::fprintf(stderr, "kvizor-cli: --trusted-proxy matters only for the results of --journal\n");

  std::shared_ptr<server::ResultsJournal> journal;
  if (!journalPath.empty()) {
    auto opened = server::ResultsJournal::Open(journalPath);
    if (!opened) {
      std::fprintf(stderr, "kvizor-cli: cannot keep the journal: %s\n", opened.error().Describe().c_str());
      return kExitFailure;
    }
    journal = std::move(opened.value());
    journal->SetNotice([](const std::string& replaced, const std::string& now) {
      std::fprintf(stderr, "kvizor-cli: %s was replaced by a file that is not a journal of results; results now go to %s\n",
                   replaced.c_str(), now.c_str());
      std::fflush(stderr);
    });
  }

  // Before any thread exists, so that every thread inherits the mask and only the signalfd sees them.
  // SIGHUP is the panel's "Обновить".
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  const int signalFd = ::signalfd(-1, &stopSignals, SFD_CLOEXEC);
  // Without either the server could neither be stopped nor show what it does.
  if (signalFd < 0) {
    std::fprintf(stderr, "kvizor-cli: cannot serve: signalfd: %s\n", std::strerror(errno));
    return kExitFailure;
  }
  struct CloseOnExit {
    int fd;
    ~CloseOnExit() { ::close(fd); }
  } closeSignalFd{signalFd};

  EventQueue queue;
  if (!queue.ok()) {
    std::fprintf(stderr, "kvizor-cli: cannot serve: eventfd: %s\n", std::strerror(errno));
    return kExitFailure;
  }
  server::ServerPanel panel(webServer, port);
  // A project folder that a save cut off is rolled back before its pages go to the class.
  panel.SetFolderCheck([](const std::string& folder) { return RecoverInterruptedSave(folder); });
  webServer.SetListenAddress(ipv6Host ? bareHost : host);
  if (layer) {
    webServer.SetPageLayer(browser::ServedPageLayer());
  }
  auto knownNames = std::make_shared<server::KnownHostNames>();
  if (journal) {
    if (!layer) std::fprintf(stderr, "kvizor-cli: with --no-layer no page reports a result to the journal\n");
    server::ResultsCollection results = browser::ServedResultsScript();
    results.journal = journal;
    results.hostName = [knownNames](const std::string& address) { return knownNames->Of(address); };
    webServer.SetResultsJournal(std::move(results));
  }

  std::size_t linesShown = 0;
  auto showNewClientLines = [&] {
    const auto& lines = panel.View().clientLines;
    if (lines.size() < linesShown) linesShown = 0;
    for (; linesShown < lines.size(); ++linesShown) PrintCore(stdout, lines[linesShown]);
  };
  server::ClientNames names([&, knownNames](std::uint64_t, const std::string& name, const std::string& address) {
    knownNames->Remember(address, name);
    queue.Post([&, name, address] {
      panel.OnClientNamed(name, address);
      showNewClientLines();
    });
  });
  webServer.SetEvents(server::ServerEvents{
      [&] { queue.Post([&] { panel.OnListen(); }); },
      [&](const server::AcceptedClient& client) {
        queue.Post([&] { panel.OnConnectionAccepted(); });
        names.Enqueue(client.sequence, client.address);
      },
      [&](std::uint64_t, server::ReplyOutcome outcome) {
        queue.Post([&, outcome] { panel.OnConnectionHandled(outcome == server::ReplyOutcome::kFailed); });
      },
      [&](const server::ReceivedResult& result) {
        queue.Post([line = ResultLine(result)] {
          std::fprintf(stdout, "%s\n", line.c_str());
          std::fflush(stdout);
        });
      }});

  // As "Открыть" with a page of the folder picked; a folder the code page cannot name is served as is.
  std::string page = dir;
  if (page.back() != '/') page += "/";
  page += document;
  if (auto corePage = Utf8ToCp1251(page)) {
    panel.PressOpen(*corePage, server::kOpenDialogPageEntry);
  } else {
    if (std::string note = RecoverInterruptedSave(dir); !note.empty()) PrintCore(stderr, note);
    webServer.SetMainDocument(server::PageFileName(document));
    webServer.SetServedFolder(dir);
  }

  for (int attempt = 0; attempt < kMaxPortTries && !webServer.Listening(); ++attempt) {
    panel.PressStartStop(false);
    const std::vector<std::string> messages = panel.TakeMessages();
    if (!webServer.Listening() && !webServer.LastListenFailedOnTakenPort()) {
      // Another port would not help: the panel's message about a taken port would mislead.
      std::fprintf(stderr, "kvizor-cli: cannot serve: %s\n", webServer.LastListenError().c_str());
      return kExitFailure;
    }
    for (const std::string& message : messages) PrintCore(stderr, message);
  }
  if (!webServer.Listening()) {
    std::fprintf(stderr, "kvizor-cli: no free port after %d tries\n", kMaxPortTries);
    return kExitFailure;
  }
  const std::string shownHost = host.empty() || host == "0.0.0.0" || bareHost == "::" ? webServer.LocalHostName()
                                : ipv6Host                                         ? "[" + bareHost + "]"
                                                                                   : host;
  std::printf("http://%s:%d/\n", shownHost.c_str(), webServer.BoundPort());
  std::fflush(stdout);

  for (;;) {
    pollfd fds[2] = {{signalFd, POLLIN, 0}, {queue.fd(), POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) continue;
    if (fds[0].revents & POLLIN) {
      signalfd_siginfo info{};
      if (::read(signalFd, &info, sizeof info) == static_cast<ssize_t>(sizeof info) && info.ssi_signo == SIGHUP) {
        if (Status s = panel.PressRestart(); !s.ok())
          std::fprintf(stderr, "kvizor-cli: %s\n", s.error().Describe().c_str());
        for (const std::string& message : panel.TakeMessages()) PrintCore(stderr, message);
        continue;
      }
      break;
    }
    if (fds[1].revents & POLLIN) {
      queue.RunPending();
      // What a window shows need not change more often than this; meanwhile the server's events
      // gather, and a busy server wakes this thread once per batch instead of once per request. A signal
      // that comes meanwhile is read at the top of the loop.
      pollfd stop{signalFd, POLLIN, 0};
      ::poll(&stop, 1, kPanelRefreshMs);
    }
  }
  panel.PressStartStop(false);  // switches off: stops listening and closes every connection
  queue.RunPending();
  return kExitOk;
}

}  // namespace kvizor::cli
