#pragma once
// Client host names for the server panel. A reverse look-up can take seconds; it runs on a thread of
// its own, in accept order, so that neither serving nor the order of the panel's client lines waits
// on the resolver.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <chrono>

namespace kvizor::server {

// The host name of a dotted IPv4 address by reverse look-up; empty when it has none.
std::string ReverseLookup(const std::string& address);

class ClientNames {
 public:
  using Lookup = std::function<std::string(const std::string& address)>;
  // Called on the naming thread, in the order the clients were queued.
  using Named = std::function<void(std::uint64_t sequence, const std::string& hostName, const std::string& address)>;

  explicit ClientNames(Named named, Lookup lookup = ReverseLookup);
  ~ClientNames();  // names what is queued, then stops
  ClientNames(const ClientNames&) = delete;
  ClientNames& operator=(const ClientNames&) = delete;

  void Enqueue(std::uint64_t sequence, std::string address);

 private:
  struct Pending {
    std::uint64_t sequence;
    std::string address;
  };
  void Run();
  std::string NameOf(const std::string& address);

  Named named_;
  Lookup lookup_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Pending> queue_;
  bool stop_ = false;
  struct CacheEntry {
    std::string name;
    std::chrono::steady_clock::time_point expires;
  };
  std::unordered_map<std::string, CacheEntry> cache_;  // only the naming thread touches it
  std::thread thread_;
};

}  // namespace kvizor::server
