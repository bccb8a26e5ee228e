#include "server/result_intake.h"

#include <algorithm>
#include <iterator>
#include <optional>

#include "server/limits.h"
#include "server/result_post.h"

namespace kvizor::server {
namespace {

// Who sent a result: the pupil's machine, and whether its results count against the limit.
struct Sender {
  AddressKey address;
  bool limited = true;
};

Sender SenderOf(const AddressKey& connection, const std::optional<std::string>& forwardedFor,
                const std::vector<AddressKey>& trustedProxies) {
  const bool trusted = std::find(trustedProxies.begin(), trustedProxies.end(), connection) != trustedProxies.end();
  if (trusted && forwardedFor) {
    // The proxy put the address it was reached from last; what stands before it is the client's say.
    if (auto pupil = ParseAddressKey(LastForwardedAddress(*forwardedFor))) return {*pupil, true};
  }
  // The teacher's own machine is no pupil's; a header from anywhere else counts it as one.
  return {connection, !(IsLoopbackNet(connection) && !forwardedFor)};
}

}  // namespace

IntakeDecision ResultIntake::Take(std::string_view header, std::string_view body, const AddressKey& connection,
                                  const IntakeRules& rules, std::string_view mainDocument,
                                  std::chrono::steady_clock::time_point now, std::time_t wallClock,
                                  const std::function<std::string(const std::string&)>& hostName) {
  IntakeDecision d;
  std::optional<PupilResult> result = ParseResultBody(body);
  if (!result) {
    d.answer = 400;
    return d;
  }
  const Sender sender = SenderOf(connection, ParsePostHead(header).forwardedFor, rules.trustedProxies);
  const std::string& sendId = result->sendId;
  {
    std::lock_guard lock(mutex_);
    // Claimed before the line is written, so that a retry arriving meanwhile on another thread is not
    // written as well; given back when the line is not written after all.
    if (!sendId.empty()) {
      if (recentSendIdSet_.count(sendId)) {
        d.answer = 204;  // in the journal already: its confirmation was lost
        return d;
      }
      recentSendIdSet_.insert(sendId);
      recentSendIds_.push_back(sendId);
      if (recentSendIds_.size() > kRecentSendIds) {
        recentSendIdSet_.erase(recentSendIds_.front());
        recentSendIds_.pop_front();
      }
    }
    if (sender.limited && !CountAllowed(sender.address, rules, now)) {
      if (!sendId.empty()) recentSendIdSet_.erase(sendId);
      d.answer = 429;
      return d;
    }
  }
  if (result->page == "/") result->page = std::string(mainDocument);
  d.received.result = std::move(*result);
  d.received.clientAddress = AddressText(sender.address);
  if (hostName) d.received.clientHost = hostName(d.received.clientAddress);
  d.received.receivedAt = wallClock;
  d.line = JournalLine(d.received.result, d.received.clientAddress, d.received.clientHost, d.received.receivedAt);
  return d;
}

void ResultIntake::NotWritten(const std::string& sendId) {
  if (sendId.empty()) return;
  std::lock_guard lock(mutex_);
  recentSendIdSet_.erase(sendId);
}

bool ResultIntake::CountAllowed(const AddressKey& address, const IntakeRules& rules,
                                std::chrono::steady_clock::time_point now) {
  auto it = countOf_.find(address);
  if (it != countOf_.end() && now - it->second->since >= std::chrono::minutes(1)) {
    // A new minute for this address: it goes to the back, among the youngest.
    counts_.erase(it->second);
    countOf_.erase(it);
    it = countOf_.end();
  }
  if (it == countOf_.end()) {
    // Those that started their minute first go first: they are the nearest to being forgotten anyway.
    while (!counts_.empty() && countOf_.size() >= std::max<std::size_t>(rules.maxResultSenderAddresses, 1)) {
      countOf_.erase(counts_.front().address);
      counts_.pop_front();
    }
    counts_.push_back(Count{address, now, 0});
    it = countOf_.emplace(address, std::prev(counts_.end())).first;
  }
  Count& n = *it->second;
  if (n.count >= rules.maxResultsPerAddressPerMinute) return false;
  ++n.count;
  return true;
}

}  // namespace kvizor::server
