#pragma once
// The window "Адрес для учеников": the address pupils type (or photograph) to reach the classroom
// server, shown large on the projector with a QR code of it. The choices live here (which of the
// machine's addresses, the text of the address, the QR modules, where each thing stands); the widget
// only paints them and hands clicks back.

#include <optional>
#include <string>
#include <vector>

namespace kvizor::authoring {

// One IPv4 address of one network interface of this machine.
struct MachineAddress {
  std::string interfaceName;
  std::string address;  // dotted form
  bool up = false;
  bool loopback = false;
};

// The machine's IPv4 addresses, as the system lists them.
std::vector<MachineAddress> MachineIPv4Addresses();

// The addresses a pupil's machine can reach, the likeliest first: the classroom's private networks
// (10/8, 172.16/12, 192.168/16) before other addresses, link-local ones and those of virtual bridges
// (containers, virtual machines) last; interfaces that are down and loopback left out. A server that
// listens on one address offers only that one. Loopback is offered only when nothing else is there.
std::vector<std::string> PupilAddresses(const std::vector<MachineAddress>& machine, const std::string& listenAddress);

// The address to type: "http://192.168.1.5/" for the folder's own page (the server gives index.htm
// there), else with the page's name; ":port" unless the port is 80. `forPeople` keeps the page's name as
// it reads; otherwise it is percent-encoded (for the QR code, which phones open as it stands).
std::string PupilUrl(const std::string& address, int port, const std::string& pageUtf8, bool forPeople);

// A QR code's modules, row by row, with the quiet margin included.
struct QrGrid {
  int size = 0;  // modules per side
  std::vector<bool> dark;
  bool At(int x, int y) const { return dark[static_cast<std::size_t>(y * size + x)]; }
};
// The QR code of a text (medium error correction, so a projector's glare still reads); nothing when the
// text is too long for any QR code.
std::optional<QrGrid> QrCodeOf(const std::string& text);

struct Box {
  int x = 0, y = 0, width = 0, height = 0;
  bool Contains(int px, int py) const { return px >= x && py >= y && px < x + width && py < y + height; }
};

// What the window shows and where, for a window of a given size. The chosen address's QR code stands on
// the right; the addresses are listed on the left in large type, the chosen one marked.
struct PupilAddressLayout {
  std::string title;            // "Адрес для учеников"
  std::string prompt;           // what to do with the address
  std::vector<std::string> urls;  // for people
  std::vector<Box> urlBoxes;
  int urlPointSize = 0;         // text size for the addresses
  std::size_t chosen = 0;
  Box qrBox;                    // a square; empty when there is no code
  std::optional<QrGrid> qr;
  std::string note;             // when there is nothing to show, why
  std::string hint;             // how to show it on the whole screen, in small type at the bottom
  Box hintBox;
};

struct PupilAddressState {
  std::vector<std::string> addresses;
  int port = 80;
  std::string page;       // the served page, UTF-8
  bool listening = false;
  std::size_t chosen = 0;
};

PupilAddressLayout LayOutPupilAddress(const PupilAddressState& state, int width, int height);
// The address a click at (x, y) chooses; nothing when the click is on none.
std::optional<std::size_t> AddressAt(const PupilAddressLayout& layout, int x, int y);

}  // namespace kvizor::authoring
