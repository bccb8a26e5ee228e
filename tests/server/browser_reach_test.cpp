// What today's browsers need of a reply, over real loopback sockets: a status line they can read, a
// character set for pages that name none, and the layer as a short script reference.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "browser/layer.h"
#include "browser/served_layers.h"
#include "browser/web_server_pages.h"
#include "raw_client.h"
#include "server/page_charset.h"
#include "server/web_server.h"
#include "test_folder.h"

namespace kvizor::server {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::RawClient;

// Calls the functions directly, with no server: each row gives a page's bytes and the charset the
// reply should name for it.
TEST(DefaultPageCharset, OwnDeclarationUtf8OrTheProgramsCodePage) {
  // Puts the last row's declaration at byte 1100, past the 1024 bytes a browser scans for one, so
  // it counts as absent.
  const std::string padding(1100, ' ');
  const struct {
    const char* what;
    std::string page;
    // Empty means the page declares its own charset, by a meta element or a byte order mark, and
    // the reply must name none.
    std::optional<std::string_view> charset;
  } cases[] = {
      {"Windows-1251 text", "<html>\r\n<head>\r\n\xC2\xEE\xEF\xF0\xEE\xF1", kPageCharsetCp1251},
      {"ASCII only", "<html><body>x</body></html>", kPageCharsetCp1251},
      {"empty", "", kPageCharsetCp1251},
      {"valid UTF-8 with Cyrillic", "<p>\xD0\x92\xD0\xBE\xD0\xBF\xD1\x80\xD0\xBE\xD1\x81</p>", kPageCharsetUtf8},
      {"UTF-8 broken at the very end", "<p>\xD0\x92\xD0", kPageCharsetCp1251},
      {"meta charset", "<meta charset=\"koi8-r\"><p>\xC2", std::nullopt},
      {"http-equiv in capitals", "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; CHARSET=windows-1251\">",
       std::nullopt},
      {"UTF-8 byte order mark", "\xEF\xBB\xBF<p>x", std::nullopt},
      {"a declaration too late for the browser", padding + "<meta charset=\"utf-8\">\xC2", kPageCharsetCp1251},
  };
  for (const auto& c : cases) EXPECT_EQ(DefaultPageCharset(c.page), c.charset) << c.what;
  // A charset is added only to a type that is there and names none yet; an empty type stays empty.
  EXPECT_EQ(WithCharset("text/html", "utf-8"), "text/html; charset=utf-8");
  EXPECT_EQ(WithCharset("text/html; charset=koi8-r", "utf-8"), "text/html; charset=koi8-r");
  EXPECT_EQ(WithCharset("", "utf-8"), "");
  EXPECT_TRUE(IsPageName("a/Test.HTML"));
  EXPECT_TRUE(IsPageName("index.htm"));
  EXPECT_FALSE(IsPageName("fon.jpg"));
  // The extension needs its dot: a file called just "htm" is no page.
  EXPECT_FALSE(IsPageName("htm"));
}

// Each test writes its files, then calls Listen itself, then asks over a new connection per
// request.
class BrowserReachTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = testing::FreshTestFolder("reach");
    fs::create_directories(root_ / "Images");
    server_.SetServedFolder(root_.string());
    server_.SetListenAddress("127.0.0.1");
    server_.SetWorkerCount(2);
    // Wired as the program wires it.
    server_.SetPageLayer(browser::ServedPageLayer());
  }
  // The server stops first, so that nothing is being served from the folder while it is removed.
  void TearDown() override {
    server_.StopListening();
    fs::remove_all(root_);
  }
  // Binary mode keeps line ends and high bytes as given. The temporary stream closes at the end of
  // the statement, so the file is complete before a request comes.
  void Write(const std::string& rel, const std::string& bytes) { std::ofstream(root_ / rel, std::ios::binary) << bytes; }

  struct Answer {
    std::string head;  // up to and including the empty line
    std::string body;
  };
  // Although the requests say keep-alive, the server is expected to close after its reply; that
  // close ends the read, with 3 s as the bound. A reply without an empty line comes back wholly as
  // head, with no body.
  Answer Ask(const std::string& request) {
    RawClient c(server_.BoundPort());
    EXPECT_TRUE(c.connected());
    c.Send(request);
    auto r = c.Read(3000ms);
    EXPECT_TRUE(r.closed) << request;
    const std::size_t cut = r.bytes.find("\r\n\r\n");
    if (cut == std::string::npos) return {r.bytes, {}};
    return {r.bytes.substr(0, cut + 4), r.bytes.substr(cut + 4)};
  }
  static std::string Get(const std::string& path, const std::string& userAgent = "Mozilla/5.0 Firefox/140.0") {
    return "GET " + path + " HTTP/1.1\r\nHost: x\r\nUser-Agent: " + userAgent + "\r\nConnection: keep-alive\r\n\r\n";
  }
  // Tests compare this with the whole head, so an added, missing or reordered header line fails
  // them. The length is the body's size in bytes.
  static std::string Head(const std::string& status, const std::string& type, std::size_t length) {
    return status + "\r\nServer: ORB Server /1.0\r\nContent-type: " + type + "\r\nAccept-ranges: none\r\nContent-length: " +
           std::to_string(length) + "\r\n\r\n";
  }

  fs::path root_;
  TWebServer server_;
};

TEST_F(BrowserReachTest, StatusLineNamesTheRequestsVersionInUpperCase) {
  Write("a.jpg", "jpeg");
  ASSERT_TRUE(server_.Listen(0).ok());
  const std::pair<std::string, std::string> cases[] = {
      {"GET /a.jpg HTTP/1.1\r\nConnection: keep-alive\r\n\r\n", "HTTP/1.1 200 Reply from server"},
      {"GET /a.jpg HTTP/1.0\r\nConnection: keep-alive\r\n\r\n", "HTTP/1.0 200 Reply from server"},
      {"get /a.jpg http/1.0\r\nconnection: keep-alive\r\n\r\n", "HTTP/1.0 200 Reply from server"},
      {"GET /none.jpg HTTP/1.1\r\nConnection: keep-alive\r\n\r\n", "HTTP/1.1 404 Reply from server"},
  };
  for (const auto& [request, status] : cases) {
    const Answer a = Ask(request);
    // Only the first line is compared, as the 404 has other headers than the picture.
    EXPECT_EQ(a.head.substr(0, a.head.find("\r\n")), status) << request;
  }
  EXPECT_EQ(Ask(Get("/a.jpg")).head, Head("HTTP/1.1 200 Reply from server", "image/jpeg", 4));
}

TEST_F(BrowserReachTest, PagesWithoutTheirOwnCharsetGetOneTheBytesStayTheSame) {
  // The literal is split before the 1, since a hex escape would otherwise take that digit as its
  // own.
  const std::string cp1251 = "<html>\r\n<body>\xC2\xEE\xEF\xF0\xEE\xF1 \xB9" "1</body>\r\n</html>\r\n";
  const std::string utf8 = "<html><body>\xD0\x92\xD0\xBE\xD0\xBF\xD1\x80\xD0\xBE\xD1\x81</body></html>";
  const std::string declared = "<html><meta charset=\"koi8-r\"><body>\xF7</body></html>";
  Write("cp1251.htm", cp1251);
  Write("utf8.html", utf8);
  Write("declared.htm", declared);
  Write("Images/fon.jpg", "\xFF\xD8\xFF");
  ASSERT_TRUE(server_.Listen(0).ok());
  // Two paths differ in case from the files written above, so these rows also check that names are
  // found whatever their case. No page here has a head element, and each must come back without
  // the layer.
  const struct {
    std::string path, type, body;
  } cases[] = {
      {"/cp1251.htm", "text/html; charset=windows-1251", cp1251},
      {"/UTF8.HTML", "text/html; charset=utf-8", utf8},
      {"/declared.htm", "text/html", declared},
      {"/images/fon.jpg", "image/jpeg", "\xFF\xD8\xFF"},
  };
  for (const auto& c : cases) {
    // IE too: the type is the reply's, the layer has nothing to do with it.
    for (const char* ua : {"Mozilla/5.0 Chrome/156.0", "Mozilla/4.0 (compatible; MSIE 5.01; Windows NT 5.0)"}) {
      const Answer a = Ask(Get(c.path, ua));
      EXPECT_EQ(a.head, Head("HTTP/1.1 200 Reply from server", c.type, c.body.size())) << c.path;
      EXPECT_EQ(a.body, c.body) << c.path;
    }
  }
}

TEST_F(BrowserReachTest, LayerIsAShortScriptElementAndItsFileIsKeptByTheBrowser) {
  const std::string page = "<html>\r\n\r\n<head>\r\n  <title>x</title>\r\n</head>\r\n<body>\xC2</body>\r\n</html>\r\n";
  Write("test.htm", page);
  // A page far larger than anything read to place the element: sent from the file all the same.
  std::string big = "<html>\r\n<head>\r\n" + std::string(3 << 20, 'x') + "\r\n</html>\r\n";
  Write("big.htm", big);
  ASSERT_TRUE(server_.Listen(0).ok());

  // The phones' viewport and the layer's short reference.
  const std::string element = std::string(browser::kViewportElement) + browser::LayerReferenceElement();
  ASSERT_LT(element.size(), 180u);
  // The element goes right after the line of the head tag, before the title.
  const std::string layered = "<html>\r\n\r\n<head>\r\n" + element + "  <title>x</title>\r\n</head>\r\n<body>\xC2</body>\r\n</html>\r\n";
  Answer a = Ask(Get("/test.htm"));
  EXPECT_EQ(a.head, Head("HTTP/1.1 200 Reply from server", "text/html; charset=windows-1251", layered.size()));
  EXPECT_EQ(a.body, layered);
  // This old browser gets the file's bytes with nothing inserted.
  a = Ask(Get("/test.htm", "Mozilla/4.0 (compatible; MSIE 5.01; Windows NT 5.0)"));
  EXPECT_EQ(a.body, page);

  a = Ask(Get("/big.htm"));
  EXPECT_EQ(a.body.size(), big.size() + element.size());
  // Offset 16 is the two opening lines, 8 bytes each with their line ends. The insert changes big
  // itself, so the size check has to come before it. EXPECT_TRUE keeps 3 MiB of text out of a
  // failure message.
  EXPECT_TRUE(a.body == big.insert(16, element)) << "the large page came back changed";

  a = Ask(Get(browser::LayerPath()));
  // Written out because Head has no Cache-control line. The age is 365 days in seconds, and
  // immutable tells the browser not to ask again within it, so a changed script is sure to be
  // fetched only under another path.
  EXPECT_EQ(a.head, "HTTP/1.1 200 Reply from server\r\nServer: ORB Server /1.0\r\n"
                    "Content-type: text/javascript; charset=utf-8\r\nAccept-ranges: none\r\n"
                    "Cache-control: public, max-age=31536000, immutable\r\nContent-length: " +
                        std::to_string(browser::LayerSource().size()) + "\r\n\r\n");
  EXPECT_TRUE(a.body == browser::LayerSource());
}

}  // namespace
}  // namespace kvizor::server
