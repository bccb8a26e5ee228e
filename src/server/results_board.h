#pragma once
// The results list of the server tab: while the switch "Собирать результаты" is on, the journal
// "results.csv" is kept in the served folder, and the list shows what it holds, read back from the
// journal whenever collecting starts (a restarted program shows the class's results again).
// Not thread-safe: the owner calls it from the user interface's thread.

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <string_view>
#include <vector>

#include "document/result.h"
#include "server/results_journal.h"

namespace kvizor::server {

inline constexpr std::string_view kJournalFileName = "results.csv";

// One line of the list; UTF-8, as the pupils' browsers sent it.
struct BoardRow {
  std::string pupil, page, percent, grade;
  std::string receivedAt;  // as the journal holds it
};

// The client names the resolver has found so far, for the journal's host column: filled from the
// naming thread, read on the server's threads (ResultsCollection::hostName), never waiting for a look-up.
class KnownHostNames {
 public:
  void Remember(const std::string& address, const std::string& name);
  std::string Of(const std::string& address) const;  // empty while not known

 private:
  mutable std::mutex mutex_;
  std::unordered_map<std::string, std::string> names_;
};

class ResultsBoard {
 public:
  // Collects into `folder` (file-system text); the list becomes what that folder's journal holds.
  // Collecting already into that folder changes nothing.
  Status Start(const std::string& folder);
  void Stop();
  bool Collecting() const { return journal_ != nullptr; }
  const std::string& Folder() const { return folder_; }
  const std::shared_ptr<ResultsJournal>& Journal() const { return journal_; }
  // A result the server has just put into the journal.
  void Add(const ReceivedResult& r);
  const std::vector<BoardRow>& Rows() const { return rows_; }

 private:
  std::shared_ptr<ResultsJournal> journal_;
  std::string folder_;
  std::vector<BoardRow> rows_;
};

}  // namespace kvizor::server
