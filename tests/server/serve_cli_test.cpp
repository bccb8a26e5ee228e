// kvizor-cli serve as a process: its port-conflict step, its output, the layer, and a clean stop.
#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "raw_client.h"
#include "support/child_process.h"

namespace kvizor::server {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using testing_support::ChildProcess;

// dropToNobody: run as an ordinary user, to whom a file without read permission is really unreadable.
ChildProcess Spawn(const std::vector<std::string>& args, bool dropToNobody = false) {
  // O_CLOEXEC closes the original pipe ends when the program starts. The copies made by dup2 as 1
  // and 2 do not inherit the flag, so the program keeps exactly those for its output.
  int out[2], err[2];
  EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
  EXPECT_EQ(::pipe2(err, O_CLOEXEC), 0);
  // Taken before the fork, since getpid() in the child would give the child's own number.
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    // The group goes first: once the user is no longer root, setgid would be refused. When the
    // tests do not run as root there is nothing to drop. Exit code 126 marks a failed change, 127
    // below a program that could not be started.
    if (dropToNobody && ::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(126);
    // After the change of user, which would clear it.
    ChildProcess::DieWithParent(parent);
    // execv wants a null-terminated array of char*. The pointers lead into args, which lives on in
    // the child until the program replaces it.
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  // The parent has closed its write ends by now; otherwise a read would never see the end of the
  // output after the child has gone.
  return ChildProcess(pid, out[0], err[0]);
}

// Stops a server with SIGTERM, as a service manager would; its exit code, or -1 when it did not stop.
int Terminate(ChildProcess& child) {
  child.Signal(SIGTERM);
  const auto status = child.Wait(std::chrono::seconds(20));
  if (!status) return -1;
  // A death by signal becomes 128 plus its number, so a server that SIGTERM simply killed gives
  // 143 (128 + 15) and cannot pass for a clean stop with 0.
  return WIFEXITED(*status) ? WEXITSTATUS(*status) : 128 + WTERMSIG(*status);
}

// Reads from fd until text contains want or the wait runs out.
std::string ReadUntil(int fd, std::string& text, const std::string& want, std::chrono::milliseconds wait = 5000ms) {
  const auto end = std::chrono::steady_clock::now() + wait;
  // The text is searched before reading, so a call returns at once when an earlier one already
  // brought what is wanted. poll waits 100ms at most, so the deadline is looked at again even when
  // nothing comes. At the end of the output read gives 0 and the loop stops early, with whatever
  // was gathered left in text.
  while (text.find(want) == std::string::npos && std::chrono::steady_clock::now() < end) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    char buf[4096];
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) break;
    text.append(buf, static_cast<std::size_t>(n));
  }
  return text;
}

TEST(ServeCli, ConflictStepOutputLayerAndCleanStop) {
  // The process number keeps test runs at the same time out of each other's folders.
  const fs::path dir = fs::temp_directory_path() / ("kvizor-cli-serve-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "Test2.htm", std::ios::binary) << "<html>\r\n<head>\r\n</head>\r\n</html>\r\n";

  // The next port is kept free for the server until it takes it.
  const testing::TakenPortAndNext ports;
  ASSERT_TRUE(ports.ok());
  const int taken = ports.taken();

  // The port asked for is already taken, so the server has to move to the next one. --document
  // names Test2.qtx although the folder holds only Test2.htm, and the request for "/" below still
  // has to get that page.
  ChildProcess child = Spawn({KVIZOR_CLI, "serve", dir.string(), "--port", std::to_string(taken), "--host", "127.0.0.1",
                       "--document", "Test2.qtx"});
  std::string out, err;
  const std::string url = "http://127.0.0.1:" + std::to_string(taken + 1) + "/\n";
  ReadUntil(child.out(), out, url);
  // Read after the address has appeared on the other pipe. The comparison is exact, so the notice
  // must be the only thing written to the error output so far.
  ReadUntil(child.err(), err, "\n", 500ms);
  EXPECT_EQ(err, "Извините, Порт №" + std::to_string(taken) + " уже занят, номер порта будет изменён на  №" +
                     std::to_string(taken + 1) + ".\n");
  ASSERT_EQ(out, url);

  {
    testing::RawClient c(taken + 1);
    c.Send("GET / HTTP/1.1\r\nUser-Agent: Firefox/120\r\nConnection: keep-alive\r\n\r\n");
    auto r = c.Read();
    // This request says keep-alive, and the connection is nevertheless expected to be closed after
    // the page.
    EXPECT_TRUE(r.closed);
    EXPECT_NE(r.bytes.find("HTTP/1.1 200 Reply from server\r\n"), std::string::npos);
    EXPECT_NE(r.bytes.find("<head>\r\n<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\r\n<script src=\"/.kvizor/ie5-layer-"), std::string::npos);  // the layer, right after <head>
  }
  {
    testing::RawClient c(taken + 1);
    c.Send("GET / HTTP/1.1\r\nUser-Agent: Mozilla/4.0 (compatible; MSIE 5.0; Windows 98)\r\n\r\n");
    auto r = c.Read(500ms);
    // 34 is the size of the file as written above (6+2+6+2+7+2+7+2 bytes), so this browser gets
    // the page unchanged, with nothing inserted after <head>.
    EXPECT_NE(r.bytes.find("Content-length: 34\r\n\r\n<html>\r\n<head>\r\n</head>"), std::string::npos);
  }
  // Whatever name this machine's hosts file gives the loopback address, or none.
  ReadUntil(child.out(), out, ":127.0.0.1\n");
  // rfind from position 0 can match only at the start, so this asks whether the output still
  // begins with the address line; the rest is what the connections added.
  ASSERT_EQ(out.rfind(url, 0), 0u);
  const std::string lines = out.substr(url.size());
  EXPECT_EQ(lines.find('\n'), lines.size() - 1) << lines;  // two connections from one host: one line
  EXPECT_EQ(lines.find(":127.0.0.1\n"), lines.size() - 11) << lines;

  EXPECT_EQ(Terminate(child), 0);
  fs::remove_all(dir);
}

TEST(ServeCli, FileThatExistsButCannotBeReadIsNotAnswered) {
  // /tmp rather than TMPDIR: the server below may run as another user, who must reach the folder.
  const fs::path dir = fs::path("/tmp") / ("kvizor-cli-locked-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                           fs::perms::others_read | fs::perms::others_exec);
  std::ofstream(dir / "locked.htm", std::ios::binary) << "secret";
  // Done after the content is written. Root could read the file even without permissions, which is
  // why the server below gives up that user.
  fs::permissions(dir / "locked.htm", fs::perms::none);

  // Held for the whole test, not just until the number is read, and 0 means that no port was
  // found.
  const testing::PortReservation reserved;
  const int port = reserved.port();
  ASSERT_NE(port, 0);
  ChildProcess child = Spawn({KVIZOR_CLI, "serve", dir.string(), "--port", std::to_string(port), "--host", "127.0.0.1"},
                      /*dropToNobody=*/true);
  std::string out;
  ReadUntil(child.out(), out, "/\n");
  ASSERT_EQ(out, "http://127.0.0.1:" + std::to_string(port) + "/\n");
  {
    // It exists, so no 404; it cannot be sent, so nothing, and even asked to, the server does not close.
    testing::RawClient c(port);
    c.Send("GET /locked.htm HTTP/1.1\r\nConnection: keep-alive\r\n\r\n");
    auto r = c.Read(500ms);
    EXPECT_EQ(r.bytes, "");
    // Not closed within the 500ms; the missing file below is the contrast, with a 404 and a closed
    // connection.
    EXPECT_FALSE(r.closed);
  }
  {
    testing::RawClient c(port);
    c.Send("GET /missing.htm HTTP/1.1\r\nConnection: keep-alive\r\n\r\n");
    auto r = c.Read();
    EXPECT_EQ(r.bytes.substr(0, 32), "HTTP/1.1 404 Reply from server\r\n");
    EXPECT_TRUE(r.closed);
  }
  EXPECT_EQ(Terminate(child), 0);
  fs::remove_all(dir);
}

TEST(ServeCli, WrongCallsAreUsageErrors) {
  // In order: no folder, a port that is no number, one with a sign, one with a leading space, an
  // unknown option, a proxy given by name, and a proxy list whose last entry is empty. 64 is
  // EX_USAGE from sysexits.h.
  for (std::vector<std::string> args : {std::vector<std::string>{KVIZOR_CLI, "serve"},
                                        {KVIZOR_CLI, "serve", "/tmp", "--port", "x"},
                                        {KVIZOR_CLI, "serve", "/tmp", "--port", "+8080"},
                                        {KVIZOR_CLI, "serve", "/tmp", "--port", " 8080"},
                                        {KVIZOR_CLI, "serve", "/tmp", "--bogus"},
                                        {KVIZOR_CLI, "serve", "/tmp", "--trusted-proxy", "school.proxy"},
                                        {KVIZOR_CLI, "serve", "/tmp", "--trusted-proxy", "127.0.0.1,"}}) {
    ChildProcess child = Spawn(args);
    const auto status = child.Wait();
    // No status means the process was still running, as it would be if it had accepted the
    // arguments and begun to serve.
    ASSERT_TRUE(status.has_value()) << args.back();
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 64) << args.back();
  }
}


// Reads the bytes as they are, with no line-end or whitespace handling; a file that cannot be
// opened gives an empty string.
std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(ServeCli, AJournalFileThatIsNoJournalIsRefusedAndLeftAsItIs) {
  const fs::path dir = fs::temp_directory_path() / ("kvizor-cli-refused-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::string binary;
  // 7 is odd, so i * 7 cut to one byte runs through all 256 values, zero included, before it
  // repeats: 0, 7, 14 and so on.
  for (int i = 0; i < 2988; ++i) binary.push_back(static_cast<char>(i * 7));
  for (const std::string& bytes : {std::string("Купить хлеб.\nПозвонить завучу"), binary}) {
    std::ofstream(dir / "notes.txt", std::ios::binary) << bytes;
    ChildProcess child = Spawn({KVIZOR_CLI, "serve", dir.string(), "--port", "1", "--host", "127.0.0.1", "--journal",
                                (dir / "notes.txt").string()});
    const auto status = child.Wait();
    ASSERT_TRUE(status.has_value());
    // 1 and not 64: the call itself is well formed, and it is the file that is refused.
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1);
    std::string err;
    ReadUntil(child.err(), err, "\n", 500ms);
    EXPECT_NE(err.find("is not a journal of results"), std::string::npos) << err;
    EXPECT_EQ(Slurp(dir / "notes.txt"), bytes);
  }
  fs::remove_all(dir);
}

TEST(ServeCli, ResultsGoOnBesideAJournalASpreadsheetReplacedAndComeFromBehindTheProxy) {
  const fs::path dir = fs::temp_directory_path() / ("kvizor-cli-journal-" + std::to_string(::getpid()));
  // A folder left by an earlier run with the same process number could already hold a
  // results-2.csv and change the name the server picks.
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / "index.htm", std::ios::binary) << "<html></html>";
  const testing::PortReservation reserved;
  ASSERT_NE(reserved.port(), 0);
  const int port = reserved.port();
  ChildProcess child = Spawn({KVIZOR_CLI, "serve", dir.string(), "--port", std::to_string(port), "--host",
                              "127.0.0.1", "--journal", (dir / "results.csv").string(), "--trusted-proxy",
                              "127.0.0.9,127.0.0.2"});
  std::string out, err;
  ReadUntil(child.out(), out, "/\n");
  ASSERT_EQ(out, "http://127.0.0.1:" + std::to_string(port) + "/\n");
  const std::string body = "page=a.htm&pupil=P&right=1&questions=2&percent=50&seconds=3";
  auto post = [&]() {
    testing::RawClient c(port, "127.0.0.1", "127.0.0.2");
    c.Send("POST /.kvizor/result HTTP/1.1\r\nX-Forwarded-For: 192.0.2.44\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body);
    return c.Read().bytes.substr(0, 24);
  };
  EXPECT_EQ(post(), "HTTP/1.1 204 No Content\r");
  std::ofstream(dir / "saved.tmp", std::ios::binary) << "a workbook";
  // A rename puts a different file under the journal's name, while the one the server had open
  // loses that name. The next result must neither fail nor be written into the workbook.
  fs::rename(dir / "saved.tmp", dir / "results.csv");
  EXPECT_EQ(post(), "HTTP/1.1 204 No Content\r");
  ReadUntil(child.err(), err, "results-2.csv\n");
  EXPECT_NE(err.find("results now go to " + (dir / "results-2.csv").string()), std::string::npos) << err;
  EXPECT_EQ(Slurp(dir / "results.csv"), "a workbook");
  // The result after the swap is in the new file, and under the pupil's address rather than the
  // proxy's.
  EXPECT_NE(Slurp(dir / "results-2.csv").find(",192.0.2.44,"), std::string::npos);
  EXPECT_EQ(Terminate(child), 0);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace kvizor::server
