#pragma once
// Whether a pupil's posted result is taken, and as what: the whole decision over the bytes of the post
// and what the server remembers of the results before it (their send names, each machine's count in the
// present minute), without any I/O. The server writes the line and sends the answer.

#include <chrono>
#include <cstddef>
#include <ctime>
#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "server/client_address.h"
#include "server/limits.h"
#include "server/results_journal.h"

namespace kvizor::server {

// Set before listening.
struct IntakeRules {
  // Addresses whose X-Forwarded-For names the pupil's machine.
  std::vector<AddressKey> trustedProxies;
  std::size_t maxResultsPerAddressPerMinute = kMaxResultsPerAddressPerMinute;
  std::size_t maxResultSenderAddresses = kMaxResultSenderAddresses;
};

struct IntakeDecision {
  int answer = 0;  // a reply code to send at once; 0: write `line` into the journal and answer after
  ReceivedResult received;
  std::string line;  // the journal line (CR LF at its end)
};

class ResultIntake {
 public:
  // `header` up to and including its empty line, `body` the bytes its length gave. `mainDocument` is the
  // page the server gives at the folder's own address, which such a page reports as "/". `hostName` may
  // give the machine's name where it is known already (it must not wait for a resolver).
  IntakeDecision Take(std::string_view header, std::string_view body, const AddressKey& connection,
                      const IntakeRules& rules, std::string_view mainDocument,
                      std::chrono::steady_clock::time_point now, std::time_t wallClock,
                      const std::function<std::string(const std::string&)>& hostName);
  // The line of a decision could not be written: the page's retry under the same send name is taken.
  void NotWritten(const std::string& sendId);

 private:
  bool CountAllowed(const AddressKey& address, const IntakeRules& rules, std::chrono::steady_clock::time_point now);

  std::mutex mutex_;  // the server's event loops take results side by side
  // The send names of the latest results taken, oldest first: a retry of one of them is confirmed again
  // without a second line.
  std::deque<std::string> recentSendIds_;
  std::unordered_set<std::string> recentSendIdSet_;
  // Results taken per address in the present minute of each, the minute that started first at the
  // front: a full table lets the oldest go, never a new address.
  struct Count {
    AddressKey address;
    std::chrono::steady_clock::time_point since;
    std::size_t count = 0;
  };
  std::list<Count> counts_;
  std::unordered_map<AddressKey, std::list<Count>::iterator, AddressKeyHash> countOf_;
};

}  // namespace kvizor::server
