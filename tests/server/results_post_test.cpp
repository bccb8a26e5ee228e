// Pupils' results posted to the server over real loopback sockets: what is taken into the journal,
// what is refused, and that neither harms a pupil who only fetches pages.
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "browser/layer.h"
#include "document/file_io.h"
#include "browser/results_layer.h"
#include "browser/served_layers.h"
#include "raw_client.h"
#include "server/results_journal.h"
#include "server/web_server.h"
#include "test_folder.h"

namespace kvizor::server {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::RawClient;

// "Иванов Пётр", form-encoded.
const std::string kGoodBody =
    "page=Test1.htm&pupil=%D0%98%D0%B2%D0%B0%D0%BD%D0%BE%D0%B2+%D0%9F%D1%91%D1%82%D1%80&right=3&questions=4"
    "&percent=75&grade=%D0%A5%D0%BE%D1%80%D0%BE%D1%88%D0%BE&seconds=42&wrong=2";

// Content-Length is counted from the body itself, so it is right by default. An extraHeader has to
// bring its own closing \r\n, because the empty line that ends the header follows it directly; it
// can also contradict what is already there, as a second Content-Length does in the refusal test.
std::string Post(const std::string& body, const std::string& extraHeader = "") {
  return "POST /.kvizor/result HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded\r\n"
         "Content-Length: " + std::to_string(body.size()) + "\r\n" + extraHeader + "\r\n" + body;
}

// The first line without its line end. When nothing arrived, find gives npos and the result is an
// empty string, so a comparison with an expected status fails as it should.
std::string StatusOf(const testing::Received& r) { return r.bytes.substr(0, r.bytes.find("\r\n")); }

// Each test gets a fresh folder and a server that is set up but not yet listening. That leaves
// room to set limits, proxies or the journal before Start(); tests that do it later do so to check
// a change on a running server.
class ResultsPostTest : public ::testing::Test {
 protected:
  // The page goes into a "site" subfolder and the journal beside it, so by default the journal
  // lies outside what is served. The event handler locks mutex_ because the server may call it
  // from a thread other than the one that runs the test.
  void SetUp() override {
    root_ = testing::FreshTestFolder("results");
    fs::create_directories(root_ / "site");
    std::ofstream(root_ / "site" / "index.htm", std::ios::binary) << "<html>\r\n<head>\r\n</head>\r\n</html>\r\n";
    server_.SetServedFolder((root_ / "site").string());
    server_.SetListenAddress("127.0.0.1");
    server_.SetWorkerCount(2);
    // Wired as the program wires it.
    server_.SetPageLayer(browser::ServedPageLayer());
    ServerEvents events;
    events.resultReceived = [this](const ReceivedResult& r) {
      std::lock_guard lock(mutex_);
      received_.push_back(r);
    };
    server_.SetEvents(std::move(events));
  }
  // The server has to stop before the members go: its handler uses mutex_ and received_, which are
  // declared after server_ and therefore destroyed before it. The folder is removed only after the
  // server no longer works in it.
  void TearDown() override {
    server_.StopListening();
    fs::remove_all(root_);
  }
  std::string JournalPath() const { return (root_ / "results.csv").string(); }
  void CollectResults() {
    auto journal = ResultsJournal::Open(JournalPath());
    ASSERT_TRUE(journal.ok());
    ResultsCollection results = browser::ServedResultsScript();
    results.journal = std::move(journal.value());
    results.hostName = [](const std::string& address) { return address == "127.0.0.1" ? "pupil-pc" : ""; };
    server_.SetResultsJournal(std::move(results));
  }
  // Port 0 lets the system choose a free port, so tests can run side by side; Ask then finds it
  // through BoundPort().
  void Start() { ASSERT_TRUE(server_.Listen(0).ok()); }
  testing::Received Ask(const std::string& request, std::chrono::milliseconds quiet = 1500ms,
                        const char* source = nullptr) {
    RawClient c(server_.BoundPort(), "127.0.0.1", source);
    EXPECT_TRUE(c.connected());
    c.Send(request);
    return c.Read(quiet);
  }
  // A pupil who only fetches the page still gets it whole.
  void ExpectPageServed() {
    auto r = Ask("GET / HTTP/1.1\r\nUser-Agent: Firefox/120\r\nConnection: keep-alive\r\n\r\n");
    // Pages are answered with the phrase "Reply from server", while posted results get the usual
    // phrases such as "No Content". The phrase therefore shows which part of the server answered.
    EXPECT_EQ(StatusOf(r), "HTTP/1.1 200 Reply from server");
    EXPECT_NE(r.bytes.find("</html>\r\n"), std::string::npos);
  }
  std::size_t ReceivedCount() {
    std::lock_guard lock(mutex_);
    return received_.size();
  }

  fs::path root_;
  TWebServer server_;
  std::mutex mutex_;
  std::vector<ReceivedResult> received_;
};

TEST_F(ResultsPostTest, AResultIsTakenIntoTheJournalAndReported) {
  CollectResults();
  Start();
  // The header alone first, then the body in two pieces: a slow network must not lose a result.
  RawClient c(server_.BoundPort());
  const std::string request = Post(kGoodBody);
  // The 4 steps over the \r\n\r\n itself, so the first piece ends exactly where the body starts.
  // The body is then cut after 20 bytes, in the middle of the pupil's name field.
  const std::size_t headerEnd = request.find("\r\n\r\n") + 4;
  c.Send(request.substr(0, headerEnd));
  std::this_thread::sleep_for(50ms);
  c.Send(request.substr(headerEnd, 20));
  std::this_thread::sleep_for(50ms);
  c.Send(request.substr(headerEnd + 20));
  auto r = c.Read();
  EXPECT_EQ(StatusOf(r), "HTTP/1.1 204 No Content");
  EXPECT_TRUE(r.closed);

  const auto rows = ReadJournal(JournalPath());
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].pupil, "Иванов Пётр");
  EXPECT_EQ(rows[0].page, "Test1.htm");
  EXPECT_EQ(rows[0].percent, "75");
  EXPECT_EQ(rows[0].grade, "Хорошо");
  std::stringstream text;
  // The raw text is compared as well as the parsed rows, to fix the column order and the line end.
  // From kGoodBody come 3 right of 4, 75 percent, the grade and 42 seconds; after an empty column
  // follow the address and host name, and wrong=2 closes the line.
  text << std::ifstream(JournalPath(), std::ios::binary).rdbuf();
  // The address and the name come from the connection, whatever the body says.
  EXPECT_NE(text.str().find(",3,4,75,Хорошо,42,,127.0.0.1,pupil-pc,2\r\n"), std::string::npos) << text.str();
  // An ASSERT, because the lines below index received_[0] and must not run on an empty vector.
  ASSERT_EQ(ReceivedCount(), 1u);
  EXPECT_EQ(received_[0].clientAddress, "127.0.0.1");
  EXPECT_EQ(received_[0].result.right, 3);
  ExpectPageServed();
}

TEST_F(ResultsPostTest, APageTakenAtTheFolderAddressIsJournalledUnderThePageServedThere) {
  CollectResults();
  server_.SetMainDocument("Физика.htm");
  Start();
  std::string body = kGoodBody;
  // Replaces everything before the first '&', that is "page=Test1.htm", with an encoded "/". A
  // pupil who opened the bare address reports that path, and the journal has to name the main
  // document instead.
  body.replace(0, body.find('&'), "page=%2F");
  EXPECT_EQ(StatusOf(Ask(Post(body))), "HTTP/1.1 204 No Content");
  const auto rows = ReadJournal(JournalPath());
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].page, "Физика.htm");
}

TEST_F(ResultsPostTest, ARetryOfAResultAlreadyTakenIsConfirmedWithoutASecondLine) {
  CollectResults();
  Start();
  // The id is what makes two posts the same result. Four posts follow: the first is written, its
  // repeat is confirmed only, another id with the same answers is a new line, and "not+a+name",
  // which decodes to a value with spaces, is refused. That leaves 2 lines and 2 events, so a
  // repeat is not reported a second time either.
  const std::string first = Post(kGoodBody + "&id=k3x9a7b2c4d6e8f0");
  EXPECT_EQ(StatusOf(Ask(first)), "HTTP/1.1 204 No Content");
  EXPECT_EQ(StatusOf(Ask(first)), "HTTP/1.1 204 No Content");  // the page did not hear the first yes
  EXPECT_EQ(StatusOf(Ask(Post(kGoodBody + "&id=another0result"))), "HTTP/1.1 204 No Content");
  EXPECT_EQ(StatusOf(Ask(Post(kGoodBody + "&id=not+a+name"))), "HTTP/1.1 400 Bad Request");
  EXPECT_EQ(ReadJournal(JournalPath()).size(), 2u);
  EXPECT_EQ(ReceivedCount(), 2u);
}

TEST_F(ResultsPostTest, BadPostsAreRefusedWithoutHarmToOthers) {
  CollectResults();
  ServerLimits limits;
  // Shorter than the 2000ms that the loop below gives Read, so the connection whose body never
  // comes is closed by the server while the client is still watching.
  limits.requestTimeout = 400ms;
  server_.SetLimits(limits);
  Start();
  // Each entry breaks one rule. 8193 is 8 KiB and one byte more. The disagreeing lengths are the
  // true one from Post and an added 5. The signed length has the right number, so only its '+' can
  // be the reason to refuse it. The post that is no result claims 5 right of 4 questions, and the
  // pupil's name "+" decodes to a single space.
  const struct {
    const char* what;
    std::string request;
    const char* status;  // nullptr: closed without a reply
  } cases[] = {
      // Refused on its header alone: the body is never sent, yet the answer comes.
      {"longer than a result can be", "POST /.kvizor/result HTTP/1.1\r\nContent-Length: 8193\r\n\r\n",
       "HTTP/1.1 413 Payload Too Large"},
      {"no length", "POST /.kvizor/result HTTP/1.1\r\n\r\n" + kGoodBody, "HTTP/1.1 400 Bad Request"},
      {"lengths that disagree", Post(kGoodBody, "Content-Length: 5\r\n"), "HTTP/1.1 400 Bad Request"},
      {"a length that is no number", "POST /.kvizor/result HTTP/1.1\r\nContent-Length: -1\r\n\r\n",
       "HTTP/1.1 400 Bad Request"},
      {"a signed length", "POST /.kvizor/result HTTP/1.1\r\nContent-Length: +" + std::to_string(kGoodBody.size()) +
       "\r\n\r\n" + kGoodBody, "HTTP/1.1 400 Bad Request"},
      {"chunked", Post(kGoodBody, "Transfer-Encoding: chunked\r\n"), "HTTP/1.1 400 Bad Request"},
      {"not a result", Post("page=a.htm&pupil=x&right=5&questions=4&percent=100&seconds=1"),
       "HTTP/1.1 400 Bad Request"},
      {"no pupil's name", Post("page=a.htm&pupil=+&right=1&questions=4&percent=25&seconds=1"),
       "HTTP/1.1 400 Bad Request"},
      {"a body that never comes", "POST /.kvizor/result HTTP/1.1\r\nContent-Length: 100\r\n\r\npage=", nullptr},
  };
  for (const auto& c : cases) {
    auto r = Ask(c.request, 2000ms);
    EXPECT_TRUE(r.closed) << c.what;
    if (c.status) {
      EXPECT_EQ(StatusOf(r), c.status) << c.what;
    } else {
      EXPECT_EQ(r.bytes, "") << c.what;
    }
    // Asked after each refusal rather than once at the end, so a failure appears next to the case
    // that caused it.
    ExpectPageServed();
  }
  // Refusals leave no trace: neither a line in the journal nor an event, including for the body
  // that was cut off.
  EXPECT_TRUE(ReadJournal(JournalPath()).empty());
  EXPECT_EQ(ReceivedCount(), 0u);
}

TEST_F(ResultsPostTest, AFloodIsCutToAFewResultsAMinute) {
  CollectResults();
  ServerLimits limits;
  limits.maxResultsPerAddressPerMinute = 3;
  server_.SetLimits(limits);
  Start();
  // One machine of the class; the loopback address alone would be the teacher's own, never limited.
  const std::string from = "X-Forwarded-For: 192.0.2.5\r\n";
  // Several posts on one connection: the first is answered, the rest go unread.
  auto pipelined = Ask(Post(kGoodBody, from) + Post(kGoodBody, from) + Post(kGoodBody, from), 1500ms, "127.0.0.2");
  // Position 0 means the reply starts with the 204; the search from position 1 then shows that no
  // second reply follows it. So only one of the three posts counts against the limit, which is why
  // taken starts at 1.
  EXPECT_EQ(pipelined.bytes.find("HTTP/1.1 204"), 0u);
  EXPECT_EQ(pipelined.bytes.find("HTTP/1.1", 1), std::string::npos);
  int taken = 1, refused = 0;
  // The limit is 3 and one place is used, so of these six posts two are taken and four refused: 1
  // + 2 = 3 and 4. kGoodBody carries no id, so equal posts count as separate results and not as
  // retries.
  for (int i = 0; i < 6; ++i) {
    const std::string status = StatusOf(Ask(Post(kGoodBody, from), 1500ms, "127.0.0.2"));
    taken += status == "HTTP/1.1 204 No Content";
    refused += status == "HTTP/1.1 429 Too Many Requests";
  }
  EXPECT_EQ(taken, 3);
  EXPECT_EQ(refused, 4);
  EXPECT_EQ(ReadJournal(JournalPath()).size(), 3u);
  ExpectPageServed();
}

TEST_F(ResultsPostTest, TheReporterGoesOnlyWithTheJournalAndOnlyWhereTheLayerGoes) {
  // Listening starts before there is a journal, because this test attaches and detaches one while
  // the server runs.
  Start();
  const std::string pageRequest = "GET / HTTP/1.1\r\nUser-Agent: Firefox/120\r\n\r\n";
  const std::string scriptRequest = "GET " + browser::ResultsLayerPath() + " HTTP/1.1\r\n\r\n";
  const std::string& element = browser::ResultsReferenceElement();

  auto off = Ask(pageRequest, 500ms);
  EXPECT_NE(off.bytes.find(browser::LayerReferenceElement()), std::string::npos);
  EXPECT_EQ(off.bytes.find(element), std::string::npos);
  EXPECT_EQ(StatusOf(Ask(scriptRequest, 500ms)), "HTTP/1.1 404 Reply from server");
  // Without a journal a result is refused at once, so the page does not wait for it.
  auto refused = Ask(Post(kGoodBody), 300ms);
  EXPECT_EQ(StatusOf(refused), "HTTP/1.1 404 Not Found");
  EXPECT_TRUE(refused.closed);
  // Any other post is what it always was: not answered.
  EXPECT_EQ(Ask("POST /index.htm HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc", 300ms).bytes, "");
  EXPECT_FALSE(fs::exists(JournalPath()));

  CollectResults();
  auto on = Ask(pageRequest, 500ms);
  // The page in the folder has an empty head, so the whole inserted text can be compared: the
  // layer's element comes first, the reporter's directly after it, and then the original </head>.
  EXPECT_NE(on.bytes.find("<head>\r\n" + browser::ServedPageLayer().element + element + "</head>"), std::string::npos);
  auto script = Ask(scriptRequest, 500ms);
  EXPECT_EQ(StatusOf(script), "HTTP/1.1 200 Reply from server");
  EXPECT_NE(script.bytes.find("Content-type: text/javascript; charset=utf-8\r\n"), std::string::npos);
  EXPECT_NE(script.bytes.find(std::string(browser::ResultsLayerSource())), std::string::npos);
  // Internet Explorer runs the page itself and gets neither.
  auto ie = Ask("GET / HTTP/1.1\r\nUser-Agent: Mozilla/4.0 (compatible; MSIE 5.0; Windows 98)\r\n\r\n", 500ms);
  EXPECT_EQ(ie.bytes.find("<script"), std::string::npos);

  // Detaching the journal takes the reporter out of the next page, so pages do not go on sending
  // results that would be refused.
  server_.SetResultsJournal(std::nullopt);
  EXPECT_EQ(Ask(pageRequest, 500ms).bytes.find(element), std::string::npos);
}


TEST_F(ResultsPostTest, APupilsAddressComesFromTheProxyOnlyWhenItIsTrusted) {
  CollectResults();
  ServerLimits limits;
  limits.maxResultsPerAddressPerMinute = 1;
  server_.SetLimits(limits);
  EXPECT_TRUE(server_.SetTrustedProxies({"127.0.0.2", "::1", "[::1]"}).ok());
  EXPECT_FALSE(server_.SetTrustedProxies({"127.0.0.2", "school-proxy"}).ok());
  ASSERT_TRUE(server_.SetTrustedProxies({"127.0.0.2"}).ok());
  Start();
  const struct {
    const char* what;
    const char* source;
    std::string header;
    const char* status;
    const char* address;  // in the journal, for a result taken
  } cases[] = {
      {"through the proxy", "127.0.0.2", "X-Forwarded-For: 198.51.100.1, 192.0.2.10\r\n", "204", "192.0.2.10"},
      {"the same pupil again", "127.0.0.2", "X-Forwarded-For: 192.0.2.10\r\n", "429", nullptr},
      {"a forged first address", "127.0.0.2", "X-Forwarded-For: 192.0.2.99, 192.0.2.10\r\n", "429", nullptr},
      {"the next pupil", "127.0.0.2", "X-Forwarded-For: 192.0.2.11\r\n", "204", "192.0.2.11"},
      {"an IPv6 pupil", "127.0.0.2", "X-Forwarded-For: [2001:db8::7]\r\n", "204", "2001:db8::7"},
      {"a header from a client that is no proxy", "127.0.0.3", "X-Forwarded-For: 192.0.2.12\r\n", "204",
       "127.0.0.3"},
      {"that client's header does not make it someone else", "127.0.0.3", "X-Forwarded-For: 192.0.2.13\r\n",
       "429", nullptr},
      // The teacher's own machine is never limited, by any loopback address.
      {"the teacher's machine", "127.0.0.4", "", "204", "127.0.0.4"},
      {"the teacher's machine again", "127.0.0.4", "", "204", "127.0.0.4"},
      {"the teacher's machine once more", "127.0.0.1", "", "204", "127.0.0.1"},
  };
  std::size_t taken = 0;
  for (const auto& c : cases) {
    auto r = Ask(Post(kGoodBody, c.header), 1500ms, c.source);
    // "HTTP/1.1 " is 9 characters long, so this takes the three digits of the code.
    EXPECT_EQ(StatusOf(r).substr(9, 3), c.status) << c.what;
    if (!c.address) continue;
    const auto rows = ReadJournal(JournalPath());
    // The count rises only for results taken, so a line written for a refused case would show up
    // at the next taken one; the list ends with a taken one for that reason to hold throughout.
    ASSERT_EQ(rows.size(), ++taken) << c.what;
    std::ifstream in(JournalPath(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find(std::string(",") + c.address + ","), std::string::npos) << c.what;
  }
}

TEST_F(ResultsPostTest, ManySendersNeverLockANewOneOut) {
  CollectResults();
  ServerLimits limits;
  limits.maxResultsPerAddressPerMinute = 1;
  // Fewer places than the six machines below, so the fifth and sixth can be counted only if
  // earlier addresses are forgotten. A full table must not turn a new pupil away.
  limits.maxResultSenderAddresses = 4;
  server_.SetLimits(limits);
  ASSERT_TRUE(server_.SetTrustedProxies({"127.0.0.2"}).ok());
  Start();
  auto post = [&](int machine) {
    const std::string header = "X-Forwarded-For: 192.0.2." + std::to_string(machine) + "\r\n";
    return StatusOf(Ask(Post(kGoodBody, header), 1500ms, "127.0.0.2"));
  };
  for (int machine = 1; machine <= 6; ++machine) EXPECT_EQ(post(machine), "HTTP/1.1 204 No Content") << machine;
  EXPECT_EQ(post(6), "HTTP/1.1 429 Too Many Requests");  // still counted
  EXPECT_EQ(post(1), "HTTP/1.1 204 No Content");         // the oldest was let go for the new ones
  // Six first results and the second one from machine 1, which had been forgotten; the 429 added
  // nothing.
  EXPECT_EQ(ReadJournal(JournalPath()).size(), 7u);
}

// Fails the journal's writes while `failing` is set.
class FailingWrites : public sys::Hook {
 public:
  // ENOSPC is what a full disk reports; 0 lets the call go ahead. Only the kind of call is looked
  // at, not the file, so the hook is installed just for the two posts that need it.
  int Before(const sys::Call& call) override {
    return failing && (call.kind == sys::CallKind::Write || call.kind == sys::CallKind::Fsync) ? ENOSPC : 0;
  }
  // Atomic, because the test clears it while the server's threads may be reading it.
  std::atomic<bool> failing{true};
};

TEST_F(ResultsPostTest, AResultTheJournalCouldNotWriteIsWrittenWhenSentAgain) {
  CollectResults();
  Start();
  const std::string post = Post(kGoodBody + "&id=retried0after0full0disk");
  FailingWrites disk;
  // The hook is passed by address and disk is a local, so it has to be taken out again before the
  // test ends. The checks wait until after that, and the journal is read without the hook.
  sys::SetHook(&disk);
  const std::string first = StatusOf(Ask(post));
  disk.failing = false;
  const std::string retry = StatusOf(Ask(post));
  sys::SetHook(nullptr);
  EXPECT_EQ(first, "HTTP/1.1 503 Service Unavailable");
  // Both posts carry the same id. If the failed attempt had left its id among those taken, the
  // retry would be confirmed without a line and the result lost; the single line and single event
  // below show it was really written.
  EXPECT_EQ(retry, "HTTP/1.1 204 No Content");
  EXPECT_EQ(ReadJournal(JournalPath()).size(), 1u);
  EXPECT_EQ(ReceivedCount(), 1u);
}

TEST_F(ResultsPostTest, TheJournalIsNeverServed) {
  CollectResults();
  fs::create_directories(root_ / "site" / ".kvizor-undo-journal");
  std::ofstream(root_ / "site" / ".kvizor-undo-journal" / "journal", std::ios::binary) << "keep 1 x.jpg\n";
  std::ofstream(root_ / "site" / ".kvizor-undo-old.htm", std::ios::binary) << "<html></html>";
  Start();
  // The journal in the served folder, where the program keeps it, under another name too.
  server_.SetResultsJournal(std::nullopt);
  fs::rename(JournalPath(), root_ / "site" / "results.csv");
  {
    auto journal = ResultsJournal::Open((root_ / "site" / "results.csv").string());
    ASSERT_TRUE(journal.ok());
    ResultsCollection results = browser::ServedResultsScript();
    results.journal = std::move(journal.value());
    server_.SetResultsJournal(std::move(results));
  }
  // A hard link is the same file under an unrelated name, so comparing names alone would let it
  // through.
  fs::create_hard_link(root_ / "site" / "results.csv", root_ / "site" / "copy.txt");
  // The journal must contain the pupil's name before the requests below; otherwise not finding it
  // in a reply would prove nothing.
  ASSERT_EQ(StatusOf(Ask(Post(kGoodBody))), "HTTP/1.1 204 No Content");
  for (const char* path : {"/results.csv", "/RESULTS.CSV", "/./results.csv", "/copy.txt",
                           "/.kvizor-undo-journal/journal", "/.KVIZOR-UNDO-JOURNAL/JOURNAL", "/.kvizor-undo-old.htm"}) {
    auto r = Ask(std::string("GET ") + path + " HTTP/1.1\r\nConnection: keep-alive\r\n\r\n", 500ms);
    // The same status as for a missing page, so the reply does not reveal that the file exists.
    EXPECT_EQ(StatusOf(r), "HTTP/1.1 404 Reply from server") << path;
    EXPECT_EQ(r.bytes.find("Иванов"), std::string::npos) << path;
  }
  ExpectPageServed();
}

}  // namespace
}  // namespace kvizor::server
