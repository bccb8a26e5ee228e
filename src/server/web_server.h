#pragma once
// The built-in web server: answers GET requests with files of one folder, one answered request
// per connection, many connections at once.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/http_request.h"
#include "server/limits.h"
#include "server/mime_types.h"
#include "server/page_layer.h"
#include "server/reply.h"
#include "server/results_journal.h"
#include "server/served_file.h"
#include "server/server_control.h"

namespace kvizor::server {

// How the handling of one connection ended.
enum class ReplyOutcome {
  kAnswered,     // the file was sent
  kNotFound,     // the not-found reply was sent
  kNotAnswered,  // the request was not a GET for anything; nothing sent
  kDropped,      // nothing or too much arrived in time, or the server stopped; nothing sent
  kFailed,       // reading, opening or sending failed midway
  kRefused,      // a result post the server would not take; the refusal was sent
};

struct AcceptedClient {
  std::uint64_t sequence = 0;  // 1, 2, ... in accept order
  std::string address;         // dotted IPv4, or IPv6 text
};

// Reported from the server's own threads; set before listening.
struct ServerEvents {
  std::function<void()> listening;                        // on the thread that called Listen
  // In accept order (one at a time, whichever thread accepted), before handling starts.
  std::function<void(const AcceptedClient&)> accepted;
  std::function<void(std::uint64_t sequence, ReplyOutcome)> handled;  // once per accepted connection
  // A pupil's result, once its line is on disk; on the worker thread that took it.
  std::function<void(const ReceivedResult&)> resultReceived = {};
};

// Everything the reply depends on, found before anything is sent.
struct ReplyData {
  int replyCode = kReplyContinue;
  std::string contentType;
  std::uint64_t fileSize = 0;
  std::vector<std::string> header;  // lines 1 to 4
  std::optional<OpenedFile> file;   // open for a 200 reply; none when the file exists but cannot be opened
};

// The character set a found page goes out with (DefaultPageCharset of its content); the server
// passes one that remembers what it has read.
using PageCharsetOf = std::function<std::optional<std::string_view>(const OpenedFile& page)>;

// Looks the requested file up in folder and fills the reply's first header lines. A page (".htm",
// ".html") that declares no character set of its own gets one in its type. realFolder is the
// folder's RealFolderPath. With an index and a cache, a file served lately comes from the cache.
ReplyData CreateReplyHTTPData(const HttpRequest& request, const std::string& realFolder, const MimeTypes& types,
                              const PageCharsetOf& charsetOf = {}, FolderIndex* index = nullptr,
                              int realFolderFd = -1, OpenFileCache* cache = nullptr);

// The charset a page's content gives (DefaultPageCharset), read from the open file; nothing as well
// when it cannot be read.
std::optional<std::string_view> ReadPageCharset(const OpenedFile& page);

class TWebServer final : public ServerControl {
 public:
  explicit TWebServer(const MimeTypes& types = MimeTypes::System());
  ~TWebServer() override;
  TWebServer(const TWebServer&) = delete;
  TWebServer& operator=(const TWebServer&) = delete;

  // Safe to change while serving; a request uses the values in force when it arrived.
  void SetMainDocument(std::string name) override;
  std::string MainDocument() const override;
  void SetBasePath(std::string prefix) override;
  std::string BasePath() const;
  // The folder served; "." (the process's current folder) by default. Never made the current folder:
  // the user interface and the server run on different threads.
  void SetServedFolder(std::string folder) override;
  std::string ServedFolder() const;
  void SetPageLayer(std::optional<PageLayer> layer);
  // Nothing: no results are asked for or taken (the default).
  void SetResultsJournal(std::optional<ResultsCollection> results);

  // Set before listening.
  // A numeric IPv4 or IPv6 address ("::1", "[::1]"); empty, the default, is every address of the
  // machine in both families (IPv4 alone where the machine has no IPv6).
  void SetListenAddress(std::string address);
  void SetEvents(ServerEvents events);
  void SetWorkerCount(unsigned count);      // event-loop threads; 0 picks by the machine
  void SetLimits(ServerLimits limits);
  // Numeric addresses of proxies (a school's web server in front of this one) whose X-Forwarded-For
  // names the pupil's machine; the header of any other client is ignored. Fails on an address that is
  // not numeric, and then changes nothing.
  Status SetTrustedProxies(const std::vector<std::string>& addresses);

  // Port 0 takes any free port (tests); BoundPort tells which.
  Status Listen(int port) override;
  void StopListening() override;
  bool Listening() const override;
  int BoundPort() const;
  // Why the last Listen failed, and whether it was because the port is taken (the panel then moves
  // to the next port); any other failure means the server cannot serve here at all.
  std::string LastListenError() const;
  bool LastListenFailedOnTakenPort() const;
  // The connections held at once while listening (by the open-file limit unless set lower).
  std::size_t MaxConnections() const;
  std::string LocalHostName() const override;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace kvizor::server
