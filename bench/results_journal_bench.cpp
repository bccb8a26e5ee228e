// Collecting results while pages are served. Over real loopback sockets, one request per connection:
//   Serving/posting:0/journal:0  200 clients fetching a 4 KiB page
//   Serving/posting:1/journal:0  the same 200, while 200 others post results that no journal takes (each
//                                answered 404 at once): the same load without the journal, the reference
//   Serving/posting:1/journal:1  the same, the results going into the journal (each answered 204 once on disk)
// Counters: pages_per_s, page_p99_ms, posts_per_s. The aim: pages/s with the journal at least 0.8 of the
// reference's.
//   Journal/line_by_line        200 threads appending, each line written and flushed on its own under one
//                               lock (how the journal wrote before: the reference for posts/s)
//   Journal/group_commit        the same through the journal's writer, which flushes a batch at a time
// Each case runs a fixed time once (Iterations(1)); compare the counters within one run.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench_main.h"
#include "server/results_journal.h"
#include "server/web_server.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using kvizor::server::ResultsJournal;

constexpr int kClients = 200;
constexpr auto kRunTime = std::chrono::seconds(3);

const fs::path& Scratch() {
  static const fs::path dir = [] {
    // Beside the build, on the disk the journal would be on, not a memory file system.
    fs::path d = fs::current_path() / ("kvizor-journal-bench-" + std::to_string(::getpid()));
    fs::create_directories(d / "site");
    std::ofstream(d / "site" / "page4k.htm", std::ios::binary) << std::string(4096, 'p');
    std::atexit([] { fs::remove_all(fs::current_path() / ("kvizor-journal-bench-" + std::to_string(::getpid()))); });
    return d;
  }();
  return dir;
}

const std::string kBody = "page=Test1.htm&pupil=%D0%98%D0%B2%D0%B0%D0%BD%D0%BE%D0%B2&right=3&questions=4"
                          "&percent=75&grade=good&seconds=42&wrong=2";

// One request on a new connection, read to the server's close; whether the reply began as expected.
bool Exchange(int port, const std::string& request, std::string_view expect) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<std::uint16_t>(port));
  ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
  bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0 &&
            ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size());
  std::string got;
  char buf[8192];
  while (ok) {
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    got.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return ok && got.compare(0, expect.size(), expect) == 0;
}

// Clients that repeat `request` until the time is up; how many got `expect`, and the 99th percentile of
// their requests' times in milliseconds.
struct ClientRun {
  std::uint64_t done = 0;
  double p99Ms = 0;
};
ClientRun RunClients(int port, int clients, const std::string& request, std::string_view expect,
                     Clock::time_point until, std::atomic<std::uint64_t>& failures) {
  std::atomic<std::uint64_t> done{0};
  std::mutex m;
  std::vector<float> allMs;
  std::vector<std::thread> threads;
  for (int i = 0; i < clients; ++i) {
    threads.emplace_back([&] {
      std::vector<float> ms;
      while (Clock::now() < until) {
        const auto start = Clock::now();
        if (Exchange(port, request, expect)) {
          done.fetch_add(1, std::memory_order_relaxed);
          ms.push_back(std::chrono::duration<float, std::milli>(Clock::now() - start).count());
        } else {
          failures.fetch_add(1, std::memory_order_relaxed);
        }
      }
      std::lock_guard lock(m);
      allMs.insert(allMs.end(), ms.begin(), ms.end());
    });
  }
  for (auto& t : threads) t.join();
  ClientRun run{done.load(), 0};
  if (!allMs.empty()) {
    auto at = allMs.begin() + static_cast<std::ptrdiff_t>(allMs.size() * 99 / 100);
    std::nth_element(allMs.begin(), at, allMs.end());
    run.p99Ms = *at;
  }
  return run;
}

void Serving(benchmark::State& state) {
  const bool posting = state.range(0) != 0;
  const bool journaled = state.range(1) != 0;
  kvizor::server::TWebServer server;
  server.SetServedFolder((Scratch() / "site").string());
  server.SetListenAddress("127.0.0.1");
  if (journaled) {
    fs::remove(Scratch() / "results.csv");
    auto journal = ResultsJournal::Open((Scratch() / "results.csv").string());
    if (!journal) {
      state.SkipWithError(journal.error().Describe().c_str());
      return;
    }
    kvizor::server::ResultsCollection results;
    results.journal = std::move(journal.value());
    server.SetResultsJournal(std::move(results));
  }
  if (!server.Listen(0).ok()) {
    state.SkipWithError(server.LastListenError().c_str());
    return;
  }
  const int port = server.BoundPort();
  const std::string page = "GET /page4k.htm HTTP/1.1\r\nHost: x\r\nConnection: keep-alive\r\n\r\n";
  const std::string post = "POST /.kvizor/result HTTP/1.1\r\nHost: x\r\nContent-Length: " +
                           std::to_string(kBody.size()) + "\r\n\r\n" + kBody;
  ClientRun pages, posts;
  std::atomic<std::uint64_t> failures{0};
  double seconds = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    const auto until = start + kRunTime;
    std::thread posters;
    if (posting) {
      posters = std::thread([&] {
        posts = RunClients(port, kClients, post, journaled ? "HTTP/1.1 204" : "HTTP/1.1 404", until, failures);
      });
    }
    pages = RunClients(port, kClients, page, "HTTP/1.1 200", until, failures);
    if (posters.joinable()) posters.join();
    seconds = std::chrono::duration<double>(Clock::now() - start).count();
  }
  server.StopListening();
  state.counters["pages_per_s"] = static_cast<double>(pages.done) / seconds;
  state.counters["page_p99_ms"] = pages.p99Ms;
  state.counters["posts_per_s"] = static_cast<double>(posts.done) / seconds;
  state.counters["failures"] = static_cast<double>(failures.load());
}
BENCHMARK(Serving)
    ->ArgNames({"posting", "journal"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

// The journal as it was: every line written and flushed alone, one at a time.
class LineByLine {
 public:
  explicit LineByLine(const std::string& path) : fd_(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644)) {}
  ~LineByLine() { ::close(fd_); }
  bool Append(const std::string& line) {
    std::lock_guard lock(mutex_);
    return ::write(fd_, line.data(), line.size()) == static_cast<ssize_t>(line.size()) && ::fdatasync(fd_) == 0;
  }

 private:
  int fd_;
  std::mutex mutex_;
};

void Journal(benchmark::State& state) {
  const bool grouped = state.range(0) != 0;
  const std::string path = (Scratch() / "journal.csv").string();
  fs::remove(path);
  auto line = kvizor::server::JournalLine(*kvizor::server::ParseResultBody(kBody), "192.0.2.1", "", 1'800'000'000);
  std::unique_ptr<ResultsJournal> journal;
  std::unique_ptr<LineByLine> reference;
  if (grouped) {
    auto opened = ResultsJournal::Open(path);
    if (!opened) {
      state.SkipWithError(opened.error().Describe().c_str());
      return;
    }
    journal = std::move(opened.value());
  } else {
    reference = std::make_unique<LineByLine>(path);
  }
  std::atomic<std::uint64_t> written{0};
  double seconds = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    const auto until = start + kRunTime;
    std::vector<std::thread> threads;
    for (int i = 0; i < kClients; ++i) {
      threads.emplace_back([&] {
        while (Clock::now() < until) {
          bool ok;
          if (grouped) {
            std::mutex m;
            std::condition_variable cv;
            bool done = false;
            ok = false;
            journal->AppendLine(line, [&](kvizor::Status s) {
              std::lock_guard lock(m);
              ok = s.ok();
              done = true;
              cv.notify_one();
            });
            std::unique_lock lock(m);
            cv.wait(lock, [&] { return done; });
          } else {
            ok = reference->Append(line);
          }
          if (ok) written.fetch_add(1, std::memory_order_relaxed);
        }
      });
    }
    for (auto& t : threads) t.join();
    seconds = std::chrono::duration<double>(Clock::now() - start).count();
  }
  state.counters["posts_per_s"] = static_cast<double>(written.load()) / seconds;
}
BENCHMARK(Journal)->ArgName("group_commit")->Arg(0)->Arg(1)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace

KVIZOR_BENCH_MAIN();
