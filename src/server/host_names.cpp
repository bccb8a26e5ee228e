#include "server/host_names.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "server/limits.h"

namespace kvizor::server {

std::string ReverseLookup(const std::string& address) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  if (::inet_pton(AF_INET, address.c_str(), &addr.sin_addr) != 1) return {};
  char host[NI_MAXHOST] = {};
  if (::getnameinfo(reinterpret_cast<sockaddr*>(&addr), sizeof addr, host, sizeof host, nullptr, 0, NI_NAMEREQD) != 0) {
    return {};
  }
  return host;
}

ClientNames::ClientNames(Named named, Lookup lookup)
    : named_(std::move(named)), lookup_(std::move(lookup)), thread_([this] { Run(); }) {}

ClientNames::~ClientNames() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void ClientNames::Enqueue(std::uint64_t sequence, std::string address) {
  bool wasEmpty;
  {
    std::lock_guard lock(mutex_);
    wasEmpty = queue_.empty();
    queue_.push_back({sequence, std::move(address)});
  }
  if (wasEmpty) wake_.notify_one();
}

std::string ClientNames::NameOf(const std::string& address) {
  const auto now = std::chrono::steady_clock::now();
  if (auto it = cache_.find(address); it != cache_.end() && it->second.expires > now) return it->second.name;
  std::string name = lookup_ ? lookup_(address) : std::string();
  if (cache_.size() >= kHostNameCacheEntries) cache_.clear();
  cache_[address] = {name, now + kHostNameCacheLifetime};
  return name;
}

void ClientNames::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
    if (queue_.empty()) return;
    Pending p = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    const std::string name = NameOf(p.address);
    if (named_) named_(p.sequence, name, p.address);
    lock.lock();
  }
}

}  // namespace kvizor::server
