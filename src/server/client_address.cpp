/*
 * Brings IPv4 and IPv6 addresses to one 16-byte key, IPv4 in its mapped form, so that hashing,
 * comparing and printing need no family field. PeerOf fills the key from a socket address and
 * ParseAddressKey from text; both write the same bytes for the same IPv4 address. AddressText
 * turns a key back into text.
 */
#include "server/client_address.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstdint>
#include <cstring>
#include <functional>

namespace kvizor::server {
namespace {
constexpr unsigned char kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
}  // namespace

std::size_t AddressKeyHash::operator()(const AddressKey& k) const {
  std::uint64_t a, b;
  std::memcpy(&a, k.bytes.data(), 8);
  std::memcpy(&b, k.bytes.data() + 8, 8);
  // The multiplication makes the two halves count differently; a plain XOR would give a key and
  // its swapped halves the same hash.
  return std::hash<std::uint64_t>()(a * 0x9E3779B97F4A7C15ull ^ b);
}

std::string AddressText(const AddressKey& key) {
  char text[INET6_ADDRSTRLEN] = {};
  if (std::memcmp(key.bytes.data(), kMapped, sizeof kMapped) == 0) {
    ::inet_ntop(AF_INET, key.bytes.data() + 12, text, sizeof text);
  } else {
    ::inet_ntop(AF_INET6, key.bytes.data(), text, sizeof text);
  }
  return text;
}

std::optional<AddressKey> ParseAddressKey(std::string_view text) {
  if (text.size() > 2 && text.front() == '[' && text.back() == ']') text = text.substr(1, text.size() - 2);
  // INET6_ADDRSTRLEN counts the closing zero, so a text of that length is already too long.
  if (text.empty() || text.size() >= INET6_ADDRSTRLEN) return std::nullopt;
  const std::string z(text);
  AddressKey key;
  in_addr a4{};
  if (::inet_pton(AF_INET, z.c_str(), &a4) == 1) {
    key.bytes[10] = key.bytes[11] = 0xFF;
    std::memcpy(key.bytes.data() + 12, &a4, 4);
    return key;
  }
  if (::inet_pton(AF_INET6, z.c_str(), key.bytes.data()) == 1) return key;
  return std::nullopt;
}

bool IsLoopbackNet(const AddressKey& key) {
  if (std::memcmp(key.bytes.data(), kMapped, sizeof kMapped) == 0) return key.bytes[12] == 127;
  AddressKey one;
  one.bytes[15] = 1;
  return key == one;
}

Peer PeerOf(const sockaddr_storage& addr) {
  Peer p;
  if (addr.ss_family == AF_INET) {
    const auto& a4 = reinterpret_cast<const sockaddr_in&>(addr);
    p.key.bytes[10] = p.key.bytes[11] = 0xFF;
    std::memcpy(p.key.bytes.data() + 12, &a4.sin_addr, 4);
  } else if (addr.ss_family == AF_INET6) {
    const auto& a6 = reinterpret_cast<const sockaddr_in6&>(addr);
    std::memcpy(p.key.bytes.data(), &a6.sin6_addr, 16);
  } else {
    return p;  // no address of either family: no text, not loopback
  }
  p.text = AddressText(p.key);
  static const AddressKey kLoopback4 = [] {
    AddressKey k;
    k.bytes[10] = k.bytes[11] = 0xFF;
    k.bytes[12] = 127;
    k.bytes[15] = 1;
    return k;
  }();
  static const AddressKey kLoopback6 = [] {
    AddressKey k;
    k.bytes[15] = 1;
    return k;
  }();
  p.loopback = p.key == kLoopback4 || p.key == kLoopback6;
  return p;
}

}  // namespace kvizor::server
