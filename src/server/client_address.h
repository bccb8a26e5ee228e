#pragma once
// A client's address as the server keeps it: the key of its per-machine counts, its text for the panel
// and the journal, and the loopback test that tells the teacher's own machine from a pupil's.

#include <sys/socket.h>

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kvizor::server {

// IPv4 as its IPv4-mapped IPv6 form, so that both families count alike.
struct AddressKey {
  std::array<unsigned char, 16> bytes{};
  bool operator==(const AddressKey&) const = default;
};
struct AddressKeyHash {
  std::size_t operator()(const AddressKey& k) const;
};

// Dotted IPv4 for an IPv4 (or IPv4-mapped) address, IPv6 text for any other.
std::string AddressText(const AddressKey& key);

// A numeric IPv4 or IPv6 address (an IPv6 one may stand in brackets); nothing for anything else.
std::optional<AddressKey> ParseAddressKey(std::string_view text);

// The server's own machine by any of its loopback addresses (127.0.0.0/8, ::1).
bool IsLoopbackNet(const AddressKey& key);

struct Peer {
  AddressKey key;
  bool loopback = false;  // 127.0.0.1 or ::1 exactly: the other 127.x addresses stand in for machines in tests
  std::string text;       // dotted IPv4, or IPv6 text; empty for an address of neither family
};
Peer PeerOf(const sockaddr_storage& addr);

}  // namespace kvizor::server
