#include "server/host_names.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <system_error>
#include <thread>

#include "server/limits.h"

namespace kvizor::server {

std::string ReverseLookup(const std::string& address) {
  sockaddr_storage addr{};
  socklen_t length = 0;
  auto& a4 = reinterpret_cast<sockaddr_in&>(addr);
  auto& a6 = reinterpret_cast<sockaddr_in6&>(addr);
  if (::inet_pton(AF_INET, address.c_str(), &a4.sin_addr) == 1) {
    a4.sin_family = AF_INET;
    length = sizeof a4;
  } else if (::inet_pton(AF_INET6, address.c_str(), &a6.sin6_addr) == 1) {
    a6.sin6_family = AF_INET6;
    length = sizeof a6;
  } else {
    return {};
  }
  char host[NI_MAXHOST] = {};
  if (::getnameinfo(reinterpret_cast<sockaddr*>(&addr), length, host, sizeof host, nullptr, 0, NI_NAMEREQD) != 0) {
    return {};
  }
  return host;
}

namespace {
constexpr std::chrono::milliseconds kNamingPause{20};
}  // namespace

struct ClientNames::State {
  Named named;
  Lookup lookup;
  std::mutex mutex;
  std::condition_variable wake;
  struct Pending {
    std::uint64_t sequence;
    std::string address;
  };
  std::deque<Pending> queue;
  bool stop = false;
  bool waiting = false;  // the naming thread waits for work (and not merely for its pause to end)
  // Held while a name is handed out, so that destruction waits for a handing-out under way (short)
  // and none starts after it.
  std::mutex namedMutex;
  struct CacheEntry {
    std::string name;
    std::chrono::steady_clock::time_point expires;
  };
  std::unordered_map<std::string, CacheEntry> cache;  // only the naming thread touches it
};

ClientNames::ClientNames(Named named, Lookup lookup) : state_(std::make_shared<State>()) {
  state_->named = std::move(named);
  state_->lookup = std::move(lookup);
  try {
    std::thread(Run, state_).detach();
  } catch (const std::system_error&) {
    // No thread to name clients with: they are served all the same, and the panel lists none.
    state_->stop = true;
  }
}

ClientNames::~ClientNames() {
  std::scoped_lock lock(state_->namedMutex, state_->mutex);
  state_->stop = true;
  state_->queue.clear();
  state_->wake.notify_one();
}

bool ClientNames::Enqueue(std::uint64_t sequence, std::string address) {
  bool wasEmpty;
  {
    std::lock_guard lock(state_->mutex);
    if (state_->stop || state_->queue.size() >= kMaxPendingHostNames) return false;
    wasEmpty = state_->queue.empty() && state_->waiting;
    state_->queue.push_back({sequence, std::move(address)});
  }
  if (wasEmpty) state_->wake.notify_one();
  return true;
}

void ClientNames::Run(std::shared_ptr<State> s) {
  std::unique_lock lock(s->mutex);
  for (;;) {
    if (s->queue.empty()) {
      // A pause after each run of names: under load the clients of many requests are then named in
      // one wake-up instead of one each.
      s->wake.wait_for(lock, kNamingPause, [&] { return s->stop; });
      s->waiting = true;
      s->wake.wait(lock, [&] { return s->stop || !s->queue.empty(); });
      s->waiting = false;
    }
    if (s->stop) return;
    State::Pending p = std::move(s->queue.front());
    s->queue.pop_front();
    lock.unlock();

    const auto now = std::chrono::steady_clock::now();
    std::string name;
    if (auto it = s->cache.find(p.address); it != s->cache.end() && it->second.expires > now) {
      name = it->second.name;
    } else {
      name = s->lookup ? s->lookup(p.address) : std::string();
      if (s->cache.size() >= kHostNameCacheEntries) s->cache.clear();
      s->cache[p.address] = {name, now + kHostNameCacheLifetime};
    }
    {
      std::lock_guard named(s->namedMutex);
      {
        std::lock_guard check(s->mutex);
        if (s->stop) return;
      }
      if (s->named) s->named(p.sequence, name, p.address);
    }
    lock.lock();
  }
}

}  // namespace kvizor::server
