// Client names under a slow or stuck resolver: the queue stays bounded and stopping never waits.
#include "server/host_names.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "server/limits.h"

namespace kvizor::server {
namespace {

using namespace std::chrono_literals;

TEST(ClientNames, BoundedQueueAndStoppingWithoutWaitingOnTheResolver) {
  // The resolver hangs until released; it owns what it uses, as it may outlive the queue.
  auto release = std::make_shared<std::atomic<bool>>(false);
  auto entered = std::make_shared<std::atomic<bool>>(false);
  auto named = std::make_shared<std::atomic<int>>(0);
  auto names = std::make_unique<ClientNames>(
      [named](std::uint64_t, const std::string&, const std::string&) { ++*named; },
      [release, entered](const std::string&) {
        *entered = true;
        while (!*release) std::this_thread::sleep_for(5ms);
        return std::string("slow");
      });
  EXPECT_TRUE(names->Enqueue(1, "10.0.0.1"));
  // The first is in the resolver now, out of the queue.
  for (int wait = 0; wait < 1000 && !*entered; ++wait) std::this_thread::sleep_for(5ms);
  ASSERT_TRUE(*entered);
  std::size_t queued = 0;
  for (std::uint64_t i = 2; i < 2 + 2 * kMaxPendingHostNames; ++i) queued += names->Enqueue(i, "10.0.0.2") ? 1 : 0;
  EXPECT_EQ(queued, kMaxPendingHostNames);

  const auto start = std::chrono::steady_clock::now();
  names.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);
  *release = true;
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(*named, 0) << "a name was handed out after the queue was gone";
}

TEST(ReverseLookup, EitherFamilyGetsANameOrNothingAndNonsenseNothing) {
  // Which name the loopback address has is the machine's hosts file's business, not the program's: a
  // name without spaces, or none.
  for (const char* address : {"127.0.0.1", "::1"}) {
    EXPECT_EQ(ReverseLookup(address).find_first_of(" \t\r\n"), std::string::npos) << address;
  }
  EXPECT_EQ(ReverseLookup("not an address"), "");
  EXPECT_EQ(ReverseLookup(""), "");
}

}  // namespace
}  // namespace kvizor::server
