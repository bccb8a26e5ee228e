#pragma once
// Client host names for the server panel. A reverse look-up can take seconds; it runs on a thread of
// its own, in accept order, so that neither serving nor the order of the panel's client lines waits
// on the resolver.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace kvizor::server {

// The host name of a numeric IPv4 or IPv6 address by reverse look-up; empty when it has none.
std::string ReverseLookup(const std::string& address);

class ClientNames {
 public:
  // Runs on the naming thread, which may outlive this object by a look-up that has not returned:
  // a look-up must own whatever it uses.
  using Lookup = std::function<std::string(const std::string& address)>;
  // Called on the naming thread, in the order the clients were queued, never after destruction.
  using Named = std::function<void(std::uint64_t sequence, const std::string& hostName, const std::string& address)>;

  explicit ClientNames(Named named, Lookup lookup = ReverseLookup);
  // Stops at once: what is queued is dropped, and a look-up under way is left to finish by itself.
  ~ClientNames();
  ClientNames(const ClientNames&) = delete;
  ClientNames& operator=(const ClientNames&) = delete;

  // Queues a client for naming; false (and nothing queued) when kMaxPendingHostNames wait already.
  bool Enqueue(std::uint64_t sequence, std::string address);

 private:
  struct State;
  static void Run(std::shared_ptr<State> state);
  std::shared_ptr<State> state_;
};

}  // namespace kvizor::server
