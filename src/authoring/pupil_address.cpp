/*
 * Finds the IPv4 addresses at which other machines can reach this one, turns them into page
 * addresses and places these with a QR code in a window of a given size. MachineIPv4Addresses
 * reads the interfaces, PupilAddresses filters and orders them, and LayOutPupilAddress builds the
 * texts, boxes and code from the state it is handed. AddressAt then maps a point in that layout
 * back to an address index. The functions share no state, so a new size or choice needs a new
 * layout.
 */
#include "authoring/pupil_address.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <qrencode.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "document/cp1251.h"

namespace kvizor::authoring {
namespace {

// A QR code wants four light modules around it, or phones do not find it.
constexpr int kQuietModules = 4;
// Roughly how wide a character of the addresses' face is, in ems: digits and dots, some letters.
constexpr double kUrlCharEms = 0.62;

std::optional<unsigned> Parse(const std::string& dotted) {
  in_addr a{};
  if (::inet_pton(AF_INET, dotted.c_str(), &a) != 1) return std::nullopt;
  return ntohl(a.s_addr);
}

// Lower is likelier to be the classroom's network.
int Rank(const MachineAddress& m) {
  const auto a = Parse(m.address);
  if (!a) return 9;
  const std::string& n = m.interfaceName;
  const bool virtualBridge = n.rfind("docker", 0) == 0 || n.rfind("br-", 0) == 0 || n.rfind("veth", 0) == 0 ||
                             n.rfind("virbr", 0) == 0 || n.rfind("lxc", 0) == 0 || n.rfind("vmnet", 0) == 0;
  // Tested before the bridge names, so a bridge with such an address still ranks last among valid
  // ones.
  if ((*a >> 16) == 0xA9FE) return 4;  // 169.254/16: a network nobody set up
  // Must precede the private test: bridges usually carry private addresses too and would otherwise
  // rank 0.
  if (virtualBridge) return 3;
  const bool privateNet = (*a >> 24) == 10 || (*a >> 20) == (0xAC10 >> 4) || (*a >> 16) == 0xC0A8;
  return privateNet ? 0 : 1;
}

std::string PercentEncoded(const std::string& utf8) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  // Unsigned, because a negative char would make c >> 4 a negative index into kHex. Each UTF-8
  // byte is escaped separately, so 0xD1 becomes "%D1".
  for (unsigned char c : utf8) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so a two-byte Cyrillic letter
// counts once.
std::size_t CodePoints(const std::string& utf8) {
  return static_cast<std::size_t>(
      std::count_if(utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

}  // namespace

std::vector<MachineAddress> MachineIPv4Addresses() {
  std::vector<MachineAddress> out;
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return out;
  // Frees the list on every way out; the names and addresses are copied into strings before that.
  std::unique_ptr<ifaddrs, decltype(&::freeifaddrs)> owned(list, ::freeifaddrs);
  for (const ifaddrs* i = list; i; i = i->ifa_next) {
    // An interface without an address has a null ifa_addr.
    if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
    char text[INET_ADDRSTRLEN] = {};
    const auto* in = reinterpret_cast<const sockaddr_in*>(i->ifa_addr);
    if (!::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text)) continue;
    out.push_back({i->ifa_name ? i->ifa_name : "", text, (i->ifa_flags & IFF_UP) != 0,
                   (i->ifa_flags & IFF_LOOPBACK) != 0});
  }
  return out;
}

std::vector<std::string> PupilAddresses(const std::vector<MachineAddress>& machine, const std::string& listenAddress) {
  std::vector<std::string> out;
  if (!listenAddress.empty()) {
    // Bound to one address: that one, if it is an IPv4 one; an IPv6 one is no address to type.
    std::string bare = listenAddress;
    // A wildcard listens on every interface, so the machine's own list decides below.
    if (bare == "0.0.0.0" || bare == "::" || bare == "[::]") bare.clear();
    if (!bare.empty()) {
      if (Parse(bare)) out.push_back(bare);
      return out;
    }
  }
  std::vector<MachineAddress> usable;
  for (const MachineAddress& m : machine)
    if (m.up && !m.loopback && Parse(m.address)) usable.push_back(m);
  // Stable, so addresses of equal rank keep the order in which the system listed them. The loop
  // after it keeps the first of any duplicates.
  std::stable_sort(usable.begin(), usable.end(),
                   [](const MachineAddress& a, const MachineAddress& b) { return Rank(a) < Rank(b); });
  for (const MachineAddress& m : usable)
    if (std::find(out.begin(), out.end(), m.address) == out.end()) out.push_back(m.address);
  // With no network at all, this machine can still open its own pages.
  if (out.empty())
    for (const MachineAddress& m : machine)
      if (m.up && m.loopback && Parse(m.address)) return {m.address};
  return out;
}

// With `forPeople` the page name stays readable; otherwise it is escaped for the QR code, "a
// b.htm" becoming "a%20b.htm". A slash is escaped too, so `page` must be a single file name.
std::string PupilUrl(const std::string& address, int port, const std::string& page, bool forPeople) {
  std::string url = "http://" + address;
  if (port != 80) url += ":" + std::to_string(port);
  url += "/";
  // The folder's own address gives its index page: the shorter address to type.
  if (!page.empty() && page != "index.htm") url += forPeople ? page : PercentEncoded(page);
  return url;
}

std::optional<QrGrid> QrCodeOf(const std::string& text) {
  std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
      QRcode_encodeData(static_cast<int>(text.size()), reinterpret_cast<const unsigned char*>(text.data()), 0,
                        QR_ECLEVEL_M),
      QRcode_free);
  // The encoder returns null when it fails, for instance on a text too long for any code.
  if (!code) return std::nullopt;
  QrGrid grid;
  grid.size = code->width + 2 * kQuietModules;
  grid.dark.assign(static_cast<std::size_t>(grid.size) * grid.size, false);
  // Shifts the code inward by the quiet margin: 25 modules make a 33-wide grid, and module (0, 0)
  // lands at index 4 * 33 + 4 = 136.
  for (int y = 0; y < code->width; ++y)
    for (int x = 0; x < code->width; ++x)
      grid.dark[static_cast<std::size_t>((y + kQuietModules) * grid.size + x + kQuietModules)] =
          (code->data[y * code->width + x] & 1) != 0;  // the lowest bit is the module's colour
  return grid;
}

PupilAddressLayout LayOutPupilAddress(const PupilAddressState& state, int width, int height) {
  PupilAddressLayout l;
  l.title = Win("Адрес для учеников");
  const int margin = std::max(12, std::min(width, height) / 30);
  l.hint = Win("Двойной щелчок или F11 — во весь экран, Esc — обратно");
  l.hintBox = {margin, height - margin - 20, std::max(0, width / 2), 20};
  if (!state.listening) {
    l.note = Win("Сервер выключен: включите его на вкладке «Сервер».");
    return l;
  }
  if (state.addresses.empty()) {
    l.note = Win("У компьютера нет адреса в сети: подключите его к сети класса.");
    return l;
  }
  l.prompt = Win("Откройте в браузере:");
  for (const std::string& a : state.addresses) l.urls.push_back(PupilUrl(a, state.port, state.page, true));
  // The list may have shrunk since the choice was made. It is not empty here, so size() - 1 cannot
  // wrap.
  l.chosen = std::min(state.chosen, l.urls.size() - 1);
  l.qr = QrCodeOf(PupilUrl(state.addresses[l.chosen], state.port, state.page, false));

  // At 1280 by 720 the margin is 24 and the side min(672, 576) = 576. A 37-module grid gets 15
  // pixels per module and is drawn 555 wide.
  const int qrSide = l.qr ? std::max(0, std::min(height - 2 * margin, width * 45 / 100)) : 0;
  // Whole pixels per module: a module smeared over two pixel columns blurs on a projector.
  const int modulePixels = l.qr ? qrSide / l.qr->size : 0;
  const int qrDrawn = l.qr ? modulePixels * l.qr->size : 0;
  if (l.qr && modulePixels > 0) l.qrBox = {width - margin - qrDrawn, (height - qrDrawn) / 2, qrDrawn, qrDrawn};
  const int left = margin;
  const int textWidth = std::max(0, (l.qrBox.width ? l.qrBox.x - margin : width - margin) - left);
  const int promptHeight = height / 8;
  const int rows = static_cast<int>(l.urls.size());
  // `rows` is at least 1 because an empty list returned above.
  const int rowHeight =
      std::max(1, std::min((height - 2 * margin - promptHeight - l.hintBox.height) / rows, height / 3));
  std::size_t longest = 1;
  for (const std::string& u : l.urls) longest = std::max(longest, CodePoints(u));
  // Points from pixels at 96 dpi (3/4), as large as the row and the longest address allow.
  const double byWidth = textWidth / (kUrlCharEms * static_cast<double>(longest));
  // For a text width of 653, a row of 240 and 24 characters, the width allows 43.9 pixels and the
  // row 132, so the size is 32 points. The floor of 8 may overrun a very narrow box.
  l.urlPointSize = std::max(8, static_cast<int>(std::min(rowHeight * 0.55, byWidth) * 0.75));
  const int top = margin + promptHeight;
  for (int i = 0; i < rows; ++i) l.urlBoxes.push_back({left, top + i * rowHeight, textWidth, rowHeight});
  return l;
}

// Boxes stand in the order of the state's addresses, so the index fits both. A layout that ended
// early with a note has none and gives nothing.
std::optional<std::size_t> AddressAt(const PupilAddressLayout& layout, int x, int y) {
  for (std::size_t i = 0; i < layout.urlBoxes.size(); ++i)
    if (layout.urlBoxes[i].Contains(x, y)) return i;
  return std::nullopt;
}

}  // namespace kvizor::authoring
