// The server over real loopback sockets: the bytes that come back, and when connections close.
#include "server/web_server.h"

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "document/cp1251.h"
#include "raw_client.h"
#include "server/host_names.h"
#include "server/server_panel.h"
#include "test_folder.h"

namespace kvizor::server {
namespace {

namespace fs = std::filesystem;
using testing::RawClient;
using namespace std::chrono_literals;

// One table built on first use and kept until the program ends. It knows three extensions only, so
// a name such as secret.txt goes out as application/octet-stream.
const MimeTypes& TestTypes() {
  static const MimeTypes types(
      std::unordered_map<std::string, std::string>{{".htm", "text/html"}, {".jpg", "image/jpeg"}, {".gif", "image/gif"}});
  return types;
}

// Builds the complete expected reply, so tests compare every byte, header order included. The
// length is counted from the body: "jpeg" gives "Content-length: 4".
std::string Reply(const std::string& statusLine, const std::string& type, const std::string& body) {
  return statusLine + "\r\nServer: ORB Server /1.0\r\nContent-type: " + type +
         "\r\nAccept-ranges: none\r\nContent-length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}
// Taken from the server's own constant: the tests check that this body is sent, not how it is
// worded.
const std::string kNotFound(kNotFoundBody);
// A page that names no character set goes out with the program's own.
const std::string kHtml = "text/html; charset=windows-1251";

// Gives each test a fresh folder tree and a server that is set up but not yet listening. Tests
// that need other limits, events or files put them in place first and then call Start().
class WebServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder is only named and emptied here; the create_directories calls below make it
    // together with its parents.
    root_ = testing::FreshTestFolder("web");
    fs::create_directories(root_ / "site" / "Images");
    fs::create_directories(root_ / "outside");
    // The line ends matter: the page layer test looks for "<head>" followed by CR LF in this very
    // page.
    Write("site/index.htm", "<html>\r\n<head>\r\n</head>\r\n</html>\r\n");
    Write("site/Test1.htm", "test one");
    Write("site/Images/fon.jpg", "jpeg");
    // The literal is split before the 2 because a hex escape takes in every hex digit that
    // follows, so "\x962" would be read as one escape.
    Write("site/\xD0\xA2\xD0\xB5\xD1\x81\xD1\x82 \xE2\x84\x96" "2.htm", "cyrillic");  // "Тест №2.htm"
    Write("outside/secret.txt", "secret");
    // A name inside the served folder whose target lies outside it, for the case that such a link
    // must be answered with 404.
    fs::create_symlink(root_ / "outside" / "secret.txt", root_ / "site" / "leak.htm");
    server_.SetServedFolder((root_ / "site").string());
    server_.SetListenAddress("127.0.0.1");
    // A small fixed number: two stuck clients are enough to occupy both workers, and a few
    // requests in a row can reach each of them.
    server_.SetWorkerCount(2);
  }
  void TearDown() override {
    // The server stops first, so that no file is still being served while the tree is removed.
    server_.StopListening();
    fs::remove_all(root_);
  }
  // Port 0 lets the system pick a free port, which Port() then reads back, so tests running side
  // by side do not collide. A failed ASSERT leaves only this method; the test body goes on.
  void Start() { ASSERT_TRUE(server_.Listen(0).ok()); }
  // Rewrites an existing file in place, without a new file behind the name, and the temporary
  // stream closes it before the next statement runs. Binary mode keeps CR LF and lengths as
  // written.
  void Write(const std::string& rel, const std::string& text) { std::ofstream(root_ / rel, std::ios::binary) << text; }
  int Port() { return server_.BoundPort(); }

  // One request, the answer read until the server closes or goes quiet.
  testing::Received Ask(const std::string& request, std::chrono::milliseconds quiet = 1500ms) {
    RawClient c(Port());
    // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that returns
    // a value.
    EXPECT_TRUE(c.connected());
    c.Send(request);
    return c.Read(quiet);
  }

  fs::path root_;
  TWebServer server_{TestTypes()};
};

TEST_F(WebServerTest, KeepAliveRequestIsAnsweredAndClosed) {
  Start();
  // The file on disk is fon.jpg, so this also covers a name that differs in case. The header works
  // the other way round from what its name suggests: with Keep-Alive the server closes after the
  // reply.
  auto r = Ask("GET /Images/FON.jpg HTTP/1.1\r\nHost: x\r\nConnection: Keep-Alive\r\n\r\n");
  EXPECT_EQ(r.bytes, Reply("HTTP/1.1 200 Reply from server", "image/jpeg", "jpeg"));
  EXPECT_TRUE(r.closed);
}

TEST_F(WebServerTest, WithoutKeepAliveTheConnectionIsTheClientsAndAnswersOnce) {
  Start();
  RawClient c(Port());
  c.Send("GET /Images/fon.jpg HTTP/1.1\r\nHost: x\r\n\r\n");
  // Read gives up after 400 ms of quiet, so closed being false means that the server left the
  // connection open after its reply.
  auto r = c.Read(400ms);
  EXPECT_EQ(r.bytes, Reply("HTTP/1.1 200 Reply from server", "image/jpeg", "jpeg"));
  EXPECT_FALSE(r.closed);
  // A second request over the same connection is not answered, and the connection stays.
  c.Send("GET /test1.htm HTTP/1.1\r\nConnection: keep-alive\r\n\r\n");
  r = c.Read(400ms);
  EXPECT_EQ(r.bytes, "");
  EXPECT_FALSE(r.closed);
}

TEST_F(WebServerTest, RepliesByName) {
  Start();
  // The status line repeats the version of the request, and a 404 takes its type from the name
  // asked for: none.gif gives image/gif, while the query string spoils the extension and gives
  // application/octet-stream. A missing .htm has plain text/html, without the character set that a
  // found page gets. The escaped name starts with a small letter where the file has a capital, so
  // case is ignored for Cyrillic too, and "%962" is the byte 96 followed by the digit 2.
  const struct {
    const char* what;
    std::string request;
    std::string reply;
  } cases[] = {
      {"root is the main document", "GET / HTTP/1.0\r\nConnection: keep-alive\r\n\r\n",
       Reply("HTTP/1.0 200 Reply from server", kHtml, "<html>\r\n<head>\r\n</head>\r\n</html>\r\n")},
      {"name compared without case", "GET /TEST1.HTM HTTP/1.1\r\nConnection: keep-alive\r\n\r\n",
       Reply("HTTP/1.1 200 Reply from server", kHtml, "test one")},
      {"missing picture: its type, the HTML body",
       "GET /images/none.gif HTTP/1.1\r\nConnection: keep-alive\r\n\r\n",
       Reply("HTTP/1.1 404 Reply from server", "image/gif", kNotFound)},
      {"query string is part of the name", "GET /index.htm?x=1 HTTP/1.1\r\nConnection: keep-alive\r\n\r\n",
       Reply("HTTP/1.1 404 Reply from server", "application/octet-stream", kNotFound)},
      {"escaped Cyrillic and spaces",
       "GET /%D1%82%D0%B5%D1%81%D1%82%20%E2%84%962.htm HTTP/1.1\r\nConnection: keep-alive\r\n\r\n",
       Reply("HTTP/1.1 200 Reply from server", kHtml, "cyrillic")},
      {"a folder does not exist", "GET /images HTTP/1.1\r\nConnection: keep-alive\r\n\r\n",
       Reply("HTTP/1.1 404 Reply from server", "application/octet-stream", kNotFound)},
      {"no way up", "GET /../outside/secret.txt HTTP/1.1\r\nConnection: keep-alive\r\n\r\n",
       Reply("HTTP/1.1 404 Reply from server", "application/octet-stream", kNotFound)},
      {"no way up, escaped", "GET /%2e%2e%2foutside%2fsecret.txt HTTP/1.1\r\nConnection: keep-alive\r\n\r\n",
       Reply("HTTP/1.1 404 Reply from server", "application/octet-stream", kNotFound)},
      {"no absolute names", "GET //etc/passwd HTTP/1.1\r\nConnection: keep-alive\r\n\r\n",
       Reply("HTTP/1.1 404 Reply from server", "application/octet-stream", kNotFound)},
      {"no link that leads out", "GET /leak.htm HTTP/1.1\r\nConnection: keep-alive\r\n\r\n",
       Reply("HTTP/1.1 404 Reply from server", "text/html", kNotFound)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto r = Ask(c.request);
    EXPECT_EQ(r.bytes, c.reply);
    // Each request asks for keep-alive, so the server closes and Ask returns without waiting out
    // its quiet time.
    EXPECT_TRUE(r.closed);
  }
}

TEST_F(WebServerTest, WhatIsNoGetIsNotAnsweredAndLeftOpen) {
  Start();
  // Neither the keep-alive of the POST nor the complete header of the lower-case "get" brings a
  // reply or a close.
  for (const char* request : {"POST /index.htm HTTP/1.1\r\nConnection: keep-alive\r\n\r\n", "get\r\n\r\n"}) {
    auto r = Ask(request, 400ms);
    EXPECT_EQ(r.bytes, "") << request;
    EXPECT_FALSE(r.closed) << request;
  }
}

TEST_F(WebServerTest, RequestEndedByTheClientClosingIsAnswered) {
  Start();
  RawClient c(Port());
  // The blank line that ends a header is missing, so only the end of the input can complete this
  // request.
  c.Send("GET /test1.htm HTTP/1.0\r\n");
  ::shutdown(c.fd(), SHUT_WR);
  // Only the sending side was shut down, so the reply can still be read. The connection then
  // closes although keep-alive was not asked for.
  auto r = c.Read();
  EXPECT_EQ(r.bytes, Reply("HTTP/1.0 200 Reply from server", kHtml, "test one"));
  EXPECT_TRUE(r.closed);
}

TEST_F(WebServerTest, RequestArrivingByteByByteIsAnswered) {
  Start();
  RawClient c(Port());
  // The last header line ends in a bare LF before the blank line, which must count as the end of
  // the header too.
  for (char ch : std::string("GET /test1.htm HTTP/1.1\r\nConnection: keep-alive\n\r\n")) {
    c.Send(std::string(1, ch));
    // The pause makes it likely that the server sees the bytes in many separate reads. The 50
    // bytes take at least 100 ms in all.
    std::this_thread::sleep_for(2ms);
  }
  auto r = c.Read();
  EXPECT_EQ(r.bytes, Reply("HTTP/1.1 200 Reply from server", kHtml, "test one"));
  EXPECT_TRUE(r.closed);
}

TEST_F(WebServerTest, SlowAndSilentClientsDoNotStopTheClass) {
  // 32 MiB is meant to be far more than the socket buffers hold, so the reply cannot be finished
  // while the client does not read.
  Write("site/big.jpg", std::string(32 << 20, 'x'));
  Start();
  RawClient silent(Port());
  silent.Send("GET /test1.h");  // and nothing more
  RawClient notReading(Port());
  notReading.Send("GET /big.jpg HTTP/1.1\r\n\r\n");  // and never reads its reply
  // Lets the server take in both stuck clients before the clock starts. With two workers, a server
  // that waited on each client would have nobody left for the requests below.
  std::this_thread::sleep_for(100ms);
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 20; ++i) {
    auto r = Ask("GET /test1.htm HTTP/1.1\r\nConnection: keep-alive\r\n\r\n");
    // ASSERT ends the test at the first bad reply instead of letting up to twenty reads run into
    // their quiet time.
    ASSERT_EQ(r.bytes, Reply("HTTP/1.1 200 Reply from server", kHtml, "test one"));
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);  // well under the silent client's 10 s
}

TEST_F(WebServerTest, ClientThatVanishesMidFileHarmsNobody) {
  Write("site/big.jpg", std::string(32 << 20, 'x'));
  Start();
  // Three rounds against two workers: if each reset cost a worker, none would be left for the
  // request at the end.
  for (int i = 0; i < 3; ++i) {
    RawClient c(Port());
    c.Send("GET /big.jpg HTTP/1.1\r\n\r\n");
    // Takes at most 100000 bytes of the 32 MiB, so the server is in the middle of the file when
    // the connection goes.
    c.Read(200ms, 100000);
    linger reset{1, 0};  // close with a reset, while the server is still sending
    ::setsockopt(c.fd(), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
  }
  // Gives the server time to run into the broken connections before it is asked again.
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(Ask("GET /test1.htm HTTP/1.1\r\nConnection: keep-alive\r\n\r\n").bytes,
            Reply("HTTP/1.1 200 Reply from server", kHtml, "test one"));
}

TEST_F(WebServerTest, OversizedHeaderIsDroppedUnanswered) {
  Start();
  RawClient c(Port());
  // The text before the run of letters is 33 bytes long, so the header passes the limit by 33
  // bytes without having ended.
  c.Send("GET /test1.htm HTTP/1.1\r\nX-Long: " + std::string(kMaxRequestHeaderBytes, 'a'));
  // The wait is shorter than the usual 10 s for a silent client, so a close seen here comes from
  // the size and not from the timeout.
  auto r = c.Read(3000ms);
  EXPECT_EQ(r.bytes, "");
  EXPECT_TRUE(r.closed);
  // Just under the limit is still a request.
  std::string request = "GET /test1.htm HTTP/1.1\r\nConnection: keep-alive\r\nX-Long: ";
  // The 4 is the room for the closing CR LF CR LF, which brings the whole request to exactly
  // kMaxRequestHeaderBytes.
  request += std::string(kMaxRequestHeaderBytes - request.size() - 4, 'a') + "\r\n\r\n";
  ASSERT_EQ(request.size(), kMaxRequestHeaderBytes);
  EXPECT_EQ(Ask(request).bytes, Reply("HTTP/1.1 200 Reply from server", kHtml, "test one"));
}

TEST_F(WebServerTest, SilentAndIdleConnectionsAreClosedInTime) {
  ServerLimits limits;
  // Two separate clocks: this one runs for a header that has not ended, idleTimeout for a
  // connection that was answered and left open. Both are cut down to keep the test short.
  limits.requestTimeout = 300ms;
  limits.idleTimeout = 600ms;
  server_.SetLimits(limits);
  Start();
  RawClient silent(Port());
  silent.Send("GET /test1.htm HTTP/1.1\r\n");  // the header never ends
  RawClient idle(Port());
  idle.Send("GET /test1.htm HTTP/1.1\r\n\r\n");
  // The 200 ms of quiet stay under the idle limit of 600 ms, so the connection must still be open
  // after this read.
  auto answered = idle.Read(200ms);
  EXPECT_FALSE(answered.bytes.empty());
  EXPECT_FALSE(answered.closed);
  auto r = silent.Read(3000ms);
  EXPECT_EQ(r.bytes, "");
  EXPECT_TRUE(r.closed);
  // The same connection is now watched until the idle limit closes it, with 3 s as a generous
  // margin.
  EXPECT_TRUE(idle.ClosedWithin(3000ms));
}

TEST_F(WebServerTest, AtTheLimitTheOldestIdleConnectionGoesFirst) {
  ServerLimits limits;
  limits.maxConnections = 3;
  server_.SetLimits(limits);
  Start();
  // Keeps the three clients alive together; they must stay connected for the limit to be reached.
  std::vector<std::unique_ptr<RawClient>> idle;
  for (int i = 0; i < 3; ++i) {
    idle.push_back(std::make_unique<RawClient>(Port()));
    idle.back()->Send("GET /test1.htm HTTP/1.1\r\n\r\n");
    // Waiting for each reply makes the connection idle before the next one opens, which settles
    // their age: idle[0] is the oldest.
    ASSERT_FALSE(idle.back()->Read(300ms).bytes.empty());
  }
  // The fourth connection is one over the limit of 3, yet it must be accepted and answered at the
  // cost of an idle one.
  auto r = Ask("GET /test1.htm HTTP/1.1\r\nConnection: keep-alive\r\n\r\n");
  EXPECT_EQ(r.bytes, Reply("HTTP/1.1 200 Reply from server", kHtml, "test one"));
  EXPECT_TRUE(idle[0]->ClosedWithin(1000ms));
  // Making room for one client may cost one connection only, so the two younger ones stay.
  EXPECT_FALSE(idle[1]->ClosedWithin(200ms));
  EXPECT_FALSE(idle[2]->ClosedWithin(200ms));
}

TEST_F(WebServerTest, FileThatShrinksWhileSentEndsTheConnection) {
  const fs::path big = root_ / "site" / "big.jpg";
  { std::ofstream(big, std::ios::binary); }
  fs::resize_file(big, 256u << 20);  // sparse: costs no disk
  Start();
  RawClient c(Port());
  c.Send("GET /big.jpg HTTP/1.1\r\n\r\n");  // no keep-alive: only the shrink may close it
  // At most 1024 bytes: enough for the header, while nearly all of the file remains to be sent.
  auto head = c.Read(500ms, 1024);
  // 256 << 20 is 268435456, so the length was promised before the file shrinks.
  ASSERT_NE(head.bytes.find("Content-length: 268435456\r\n"), std::string::npos);
  std::this_thread::sleep_for(200ms);  // the server blocks on full socket buffers
  // The promised length can no longer be met, and the header is already out, so closing is the
  // only way left to tell the client.
  fs::resize_file(big, 0);
  std::size_t total = head.bytes.size();
  testing::Received rest;
  // Reads what was already under way. The loop ends on a close or on 2 s without a byte, so a
  // server that merely stalls fails the check below instead of hanging the test.
  do {
    rest = c.Read(2000ms);
    total += rest.bytes.size();
  } while (!rest.closed && !rest.bytes.empty());
  EXPECT_TRUE(rest.closed);
  // The total includes the header and is still below the file's promised size, so the body was
  // really cut short.
  EXPECT_LT(total, 256u << 20);
}

// Files served lately are kept open; whatever is done to a file or its folder after that, the next
// request gets what the folder holds then, from every event loop.
TEST_F(WebServerTest, AFileAskedForAgainIsWhatTheFolderHoldsNow) {
  const fs::path dir = root_ / "site" / "Images";
  const fs::path pic = dir / "pic.jpg";
  // The rename puts a different file behind the same name, so a handle opened earlier would go on
  // giving the old content.
  const auto replaceWith = [&](const std::string& text) {
    Write("site/Images/pic.jpg.tmp", text);
    fs::rename(dir / "pic.jpg.tmp", pic);
  };
  // Each change is one that some simple check would miss. "OLD PICTURE" has the same 11 bytes as
  // "old picture", so the size alone tells nothing, and a renamed folder leaves the file inside it
  // untouched.
  const struct {
    const char* what;
    std::function<void()> change;
    std::string body;  // empty: not found
  } cases[] = {
      {"replaced by a rename, as the program saves", [&] { replaceWith("new picture"); }, "new picture"},
      {"replaced while a second link keeps the old one",
       [&] {
         // The second name keeps the old file linked after the rename, so the open file cannot be
         // known as replaced by its link count reaching zero.
         fs::create_hard_link(pic, root_ / "outside" / "kept.jpg");
         replaceWith("new picture");
       },
       "new picture"},
      {"rewritten in place at the same length", [&] { Write("site/Images/pic.jpg", "OLD PICTURE"); }, "OLD PICTURE"},
      {"cut short in place", [&] { Write("site/Images/pic.jpg", "old"); }, "old"},
      {"deleted", [&] { fs::remove(pic); }, ""},
      {"renamed away", [&] { fs::rename(pic, dir / "other.jpg"); }, ""},
      {"a link out of the folder put in its place",
       [&] {
         fs::remove(pic);
         fs::create_symlink(root_ / "outside" / "secret.txt", pic);
       },
       ""},
      {"its folder renamed and another one made in its place",
       [&] {
         // The open file still exists under Old, unchanged; only looking up the whole path again
         // leads to the new folder.
         fs::rename(dir, root_ / "site" / "Old");
         fs::create_directories(dir);
         Write("site/Images/pic.jpg", "other folder");
       },
       "other folder"},
  };
  Start();
  const std::string request = "GET /Images/pic.jpg HTTP/1.1\r\nConnection: keep-alive\r\n\r\n";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears what the previous case left behind. Removing a name that does not exist is no error,
    // so the same steps fit every case.
    fs::remove_all(root_ / "site" / "Old");
    fs::remove(root_ / "outside" / "kept.jpg");
    fs::remove(dir / "other.jpg");
    // After the link case this removes the link and not its target. Without it the Write below
    // would go through the link and overwrite outside/secret.txt.
    fs::remove(pic);
    Write("site/Images/pic.jpg", "old picture");
    // Asked for several times, so that every loop has it open.
    for (int i = 0; i < 6; ++i) {
      ASSERT_EQ(Ask(request).bytes, Reply("HTTP/1.1 200 Reply from server", "image/jpeg", "old picture"));
    }
    c.change();
    // Asked as often as before the change, so that a loop still holding the old file has a chance
    // to show it.
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(Ask(request).bytes, c.body.empty() ? Reply("HTTP/1.1 404 Reply from server", "image/jpeg", kNotFound)
                                                     : Reply("HTTP/1.1 200 Reply from server", "image/jpeg", c.body));
    }
  }
}

TEST_F(WebServerTest, BrowserLayerOnlyForHtmPagesAndNotForInternetExplorer) {
  PageLayer layer;
  // A request without a User-Agent counts as wanted too, as the second request below checks.
  layer.wanted = [](std::string_view ua) { return ua.find("MSIE") == std::string_view::npos; };
  layer.insertAt = [](std::string_view start) -> std::optional<std::size_t> {
    const std::size_t at = start.find("<head>\r\n");
    if (at == std::string_view::npos) return std::nullopt;
    // 8 is the length of "<head>" with CR LF, so the element starts on the line after it. In the
    // index page the tag is found at 8 and the element goes in at 16.
    return at + 8;
  };
  layer.element = "[layer]";
  layer.reservedName = ".layer/v1.js";
  layer.reservedBody = "script();";
  layer.reservedType = "text/javascript";
  server_.SetPageLayer(layer);
  Start();
  const std::string page = "<html>\r\n<head>\r\n</head>\r\n</html>\r\n";
  const std::string layered = "<html>\r\n<head>\r\n[layer]</head>\r\n</html>\r\n";
  EXPECT_EQ(Ask("GET / HTTP/1.1\r\nUser-Agent: Chrome/120\r\nConnection: keep-alive\r\n\r\n").bytes,
            Reply("HTTP/1.1 200 Reply from server", kHtml, layered));
  EXPECT_EQ(Ask("GET / HTTP/1.1\r\nConnection: keep-alive\r\n\r\n").bytes,
            Reply("HTTP/1.1 200 Reply from server", kHtml, layered));
  EXPECT_EQ(Ask("GET / HTTP/1.1\r\nUser-Agent: Mozilla/4.0 (compatible; MSIE 5.0)\r\nConnection: keep-alive\r\n\r\n")
                .bytes,
            Reply("HTTP/1.1 200 Reply from server", kHtml, page));
  // A page without the place for it goes out as it is.
  EXPECT_EQ(Ask("GET /test1.htm HTTP/1.1\r\nConnection: keep-alive\r\n\r\n").bytes,
            Reply("HTTP/1.1 200 Reply from server", kHtml, "test one"));
  // A picture goes out unchanged even to a browser that wants the layer.
  EXPECT_EQ(Ask("GET /images/fon.jpg HTTP/1.1\r\nUser-Agent: Chrome/120\r\nConnection: keep-alive\r\n\r\n").bytes,
            Reply("HTTP/1.1 200 Reply from server", "image/jpeg", "jpeg"));
  // The reserved name is answered from memory, in any case, and may be kept by the browser.
  fs::create_directories(root_ / "site" / ".layer");
  // A real file under the reserved name, with other content, shows that the body from memory wins
  // over the folder.
  Write("site/.layer/v1.js", "from the folder");
  // Written out in full because Reply() has no Cache-control line. "script();" is 9 bytes long.
  EXPECT_EQ(Ask("GET /.Layer/V1.js HTTP/1.0\r\nConnection: keep-alive\r\n\r\n").bytes,
            "HTTP/1.0 200 Reply from server\r\nServer: ORB Server /1.0\r\nContent-type: text/javascript\r\n"
            "Accept-ranges: none\r\nCache-control: public, max-age=31536000, immutable\r\nContent-length: 9\r\n\r\n"
            "script();");
  // A page changed in place is read again.
  Write("site/index.htm", "<html>\r\n<title>x</title>\r\n<head>\r\n</html>\r\n");
  // The title line moves the tag from 8 to 26, so the element now belongs at 34; a place
  // remembered from the old page, 16, would land inside the title.
  EXPECT_EQ(Ask("GET / HTTP/1.1\r\nConnection: keep-alive\r\n\r\n").bytes,
            Reply("HTTP/1.1 200 Reply from server", kHtml, "<html>\r\n<title>x</title>\r\n<head>\r\n[layer]</html>\r\n"));
  // The folder can change while serving; the next request uses the new one.
  server_.SetPageLayer(std::nullopt);
  server_.SetServedFolder((root_ / "outside").string());
  EXPECT_EQ(Ask("GET /secret.txt HTTP/1.1\r\nConnection: keep-alive\r\n\r\n").bytes,
            Reply("HTTP/1.1 200 Reply from server", "application/octet-stream", "secret"));
}

TEST_F(WebServerTest, EveryConnectionIsReportedInAcceptOrderAndHandledOnce) {
  // Guards both vectors, since the events may come on the server's threads while the clients are
  // running.
  std::mutex m;
  std::vector<std::uint64_t> accepted;
  // Sequence numbers start at 1, so 101 slots let the number serve as the index up to 100.
  std::vector<int> handled(101, 0);
  std::atomic<int> listening{0};
  // Set before Start(), so that neither the listening event nor the first client is missed.
  server_.SetEvents(ServerEvents{[&] { ++listening; },
                                 [&](const AcceptedClient& c) {
                                   std::lock_guard lock(m);
                                   accepted.push_back(c.sequence);
                                   EXPECT_EQ(c.address, "127.0.0.1");
                                 },
                                 [&](std::uint64_t seq, ReplyOutcome) {
                                   std::lock_guard lock(m);
                                   if (seq < handled.size()) ++handled[seq];
                                 }});
  Start();
  // The listening event must have come by the time Listen returns, and just once.
  EXPECT_EQ(listening, 1);
  std::vector<std::thread> clients;
  for (int t = 0; t < 10; ++t) {
    // Ten threads with ten requests each make 100 connections that compete to be accepted.
    clients.emplace_back([&] {
      for (int i = 0; i < 10; ++i) Ask("GET /test1.htm HTTP/1.1\r\nConnection: keep-alive\r\n\r\n");
    });
  }
  for (auto& t : clients) t.join();
  // Stopping comes before the counts are read, so events for the last replies are in. The lock is
  // taken only afterwards: holding it while stopping could block an event that waits for it.
  server_.StopListening();
  std::lock_guard lock(m);
  ASSERT_EQ(accepted.size(), 100u);
  // The first entry must be 1 and the last 100, without gaps or swaps, so the numbers were given
  // out and reported in the same order.
  for (std::size_t i = 0; i < accepted.size(); ++i) EXPECT_EQ(accepted[i], i + 1);
  for (int seq = 1; seq <= 100; ++seq) EXPECT_EQ(handled[seq], 1) << seq;
}

TEST(ClientNames, NamedInQueueOrderWhateverTheResolverTakes) {
  std::mutex m;
  std::vector<std::uint64_t> order;
  {
    // Lives in a block of its own, so it is gone before order is read without the lock.
    ClientNames names(
        [&](std::uint64_t seq, const std::string& name, const std::string& address) {
          std::lock_guard lock(m);
          order.push_back(seq);
          EXPECT_EQ(name, "host-" + address);
        },
        [](const std::string& address) {
          // Only this address is slow, so names reported as soon as they were found would let 2, 4
          // and 6 overtake 1, 3 and 5.
          if (address == "10.0.0.1") std::this_thread::sleep_for(200ms);
          return "host-" + address;
        });
    // Odd numbers get the slow address and even ones the fast one.
    for (std::uint64_t i = 1; i <= 6; ++i) names.Enqueue(i, i % 2 ? "10.0.0.1" : "10.0.0.2");
    // Waits up to 500 times 10 ms, about 5 s, and leaves early once six names are in. Three slow
    // lookups one after another take only 600 ms.
    for (int wait = 0; wait < 500; ++wait) {
      {
        // The inner block frees the lock before the sleep; otherwise the naming callback could
        // hardly get in to add its entry.
        std::lock_guard lock(m);
        if (order.size() == 6) break;
      }
      std::this_thread::sleep_for(10ms);
    }
  }
  EXPECT_EQ(order, (std::vector<std::uint64_t>{1, 2, 3, 4, 5, 6}));
}

TEST(ServerPanelOnSockets, TakenPortMovesTheServerToTheNext) {
  // One port held the way another program would, the next kept free for the server.
  const testing::TakenPortAndNext ports;
  ASSERT_TRUE(ports.ok());
  const int taken = ports.taken();

  TWebServer server(TestTypes());
  server.SetListenAddress("127.0.0.1");
  // The panel starts from the port that is already held, so the first press has to fail on a real
  // bind.
  ServerPanel panel(server, taken);
  panel.PressStartStop(false);
  EXPECT_FALSE(server.Listening());
  EXPECT_EQ(panel.TakeMessages(), std::vector<std::string>{Win("Извините, Порт №") + std::to_string(taken) +
                                                           Win(" уже занят, номер порта будет изменён на  №") +
                                                           std::to_string(taken + 1) + "."});
  // The first press only moved the number; this one listens on it.
  panel.PressStartStop(false);
  ASSERT_TRUE(server.Listening());
  EXPECT_EQ(server.BoundPort(), taken + 1);
  EXPECT_EQ(panel.View().startStopCaption, Win("Выключить"));
  EXPECT_TRUE(panel.TakeMessages().empty());
  {
    // A real connection shows that the port answers, beyond what the server says of itself.
    RawClient c(taken + 1);
    EXPECT_TRUE(c.connected());
  }
  panel.PressStartStop(false);
  EXPECT_FALSE(server.Listening());
}

}  // namespace
}  // namespace kvizor::server
