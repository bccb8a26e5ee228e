// The pupils' address window's decisions: which of the machine's addresses, the address's text, a QR
// code a phone really reads, and where the window puts each thing.

#include <cstdio>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "authoring/pupil_address.h"
#include "test_support.h"

namespace kvizor::authoring {
namespace {

MachineAddress Up(const char* name, const char* address) { return {name, address, true, false}; }

TEST(PupilAddress, TheClassroomNetworkFirstAndNothingAPupilCannotReach) {
  const MachineAddress lo{"lo", "127.0.0.1", true, true};
  struct Case {
    const char* what;
    std::vector<MachineAddress> machine;
    std::string listen;
    std::vector<std::string> expected;
  } cases[] = {
      {"one network card", {lo, Up("eth0", "192.168.1.5")}, "", {"192.168.1.5"}},
      {"a container bridge comes after the card, whatever the system's order",
       {lo, Up("docker0", "172.17.0.1"), Up("wlan0", "10.0.0.23")}, "", {"10.0.0.23", "172.17.0.1"}},
      {"private before public, link-local last",
       {Up("eth1", "169.254.3.3"), Up("eth0", "198.51.100.7"), Up("wlan0", "172.20.1.2")}, "",
       {"172.20.1.2", "198.51.100.7", "169.254.3.3"}},
      {"an interface that is down", {lo, {"eth0", "192.168.1.5", false, false}, Up("wlan0", "192.168.7.9")}, "",
       {"192.168.7.9"}},
      {"the same address twice", {Up("eth0", "192.168.1.5"), Up("eth0:1", "192.168.1.5")}, "", {"192.168.1.5"}},
      {"no network: the machine itself", {lo}, "", {"127.0.0.1"}},
      {"a server bound to one address offers that one", {lo, Up("eth0", "192.168.1.5"), Up("eth1", "10.1.1.1")},
       "10.1.1.1", {"10.1.1.1"}},
      {"bound to every address is no binding", {lo, Up("eth0", "192.168.1.5")}, "0.0.0.0", {"192.168.1.5"}},
      {"bound to an IPv6 address: none to type", {lo, Up("eth0", "192.168.1.5")}, "::1", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(PupilAddresses(c.machine, c.listen), c.expected) << c.what;
  // The machine's own list holds its loopback address at least.
  bool loopback = false;
  for (const MachineAddress& m : MachineIPv4Addresses()) loopback |= m.loopback && m.address == "127.0.0.1";
  EXPECT_TRUE(loopback);
}

TEST(PupilAddress, TheAddressText) {
  EXPECT_EQ(PupilUrl("192.168.1.5", 80, "index.htm", true), "http://192.168.1.5/");
  EXPECT_EQ(PupilUrl("192.168.1.5", 80, "", true), "http://192.168.1.5/");
  EXPECT_EQ(PupilUrl("192.168.1.5", 81, "Test2.htm", true), "http://192.168.1.5:81/Test2.htm");
  EXPECT_EQ(PupilUrl("10.0.0.2", 80, "Физика 8.htm", true), "http://10.0.0.2/Физика 8.htm");
  EXPECT_EQ(PupilUrl("10.0.0.2", 80, "Физика 8.htm", false), "http://10.0.0.2/%D0%A4%D0%B8%D0%B7%D0%B8%D0%BA%D0%B0%208.htm");
}

// The code as a picture, 6 pixels a module, read back by a bar-code reader as a phone would.
std::string ReadBack(const QrGrid& grid, const std::string& folder) {
  const std::string image = folder + "/qr.pgm", text = folder + "/qr.txt";
  constexpr int kScale = 6;
  std::ofstream out(image, std::ios::binary);
  out << "P5\n" << grid.size * kScale << " " << grid.size * kScale << "\n255\n";
  for (int y = 0; y < grid.size * kScale; ++y)
    for (int x = 0; x < grid.size * kScale; ++x) out.put(grid.At(x / kScale, y / kScale) ? '\0' : '\xff');
  out.close();
  const std::string command = "zbarimg --quiet --raw -Sdisable -Sqrcode.enable '" + image + "' > '" + text + "' 2>/dev/null";
  if (std::system(command.c_str()) != 0) return "<unread>";
  std::string read = testing_support::ReadFile(text);
  while (!read.empty() && (read.back() == '\n' || read.back() == '\r')) read.pop_back();
  return read;
}

TEST(PupilAddress, TheQrCodeReadsBackAsTheAddress) {
  if (std::system("command -v zbarimg >/dev/null 2>&1") != 0) GTEST_SKIP() << "zbarimg (zbar-tools) is missing";
  testing_support::ScratchFolder dir;
  for (const std::string& url : {PupilUrl("192.168.1.5", 80, "index.htm", false),
                                PupilUrl("10.0.0.2", 8081, "Физика 8 класс вариант 2.htm", false)}) {
    auto grid = QrCodeOf(url);
    ASSERT_TRUE(grid);
    // The quiet margin a reader needs: four light modules all round.
    for (int i = 0; i < grid->size; ++i)
      for (int m = 0; m < 4; ++m) {
        EXPECT_FALSE(grid->At(i, m) || grid->At(m, i) || grid->At(i, grid->size - 1 - m) || grid->At(grid->size - 1 - m, i));
      }
    EXPECT_EQ(ReadBack(*grid, dir.path()), url);
  }
  EXPECT_FALSE(QrCodeOf(std::string(8000, 'x')));  // past any QR code's room
}

TEST(PupilAddress, WhereTheWindowPutsEachThing) {
  PupilAddressState state;
  state.addresses = {"192.168.1.5", "10.0.0.23"};
  state.port = 81;
  state.page = "Test2.htm";
  state.listening = true;
  const PupilAddressLayout l = LayOutPupilAddress(state, 1600, 800);
  ASSERT_EQ(l.urls, (std::vector<std::string>{"http://192.168.1.5:81/Test2.htm", "http://10.0.0.23:81/Test2.htm"}));
  ASSERT_TRUE(l.qr);
  // The code: square, whole pixels a module, inside the window, right of every address.
  EXPECT_EQ(l.qrBox.width, l.qrBox.height);
  EXPECT_EQ(l.qrBox.width % l.qr->size, 0);
  EXPECT_GE(l.qrBox.width, 200);
  EXPECT_LE(l.qrBox.x + l.qrBox.width, 1600);
  EXPECT_LE(l.qrBox.y + l.qrBox.height, 800);
  for (const Box& b : l.urlBoxes) {
    EXPECT_LE(b.x + b.width, l.qrBox.x);
    EXPECT_GE(b.height, 100);
    EXPECT_LE(b.y + b.height, l.hintBox.y);  // the small print below stays clear of the addresses
  }
  EXPECT_GE(l.urlPointSize, 24);  // large type on a full-screen window, for the back of the class
  // A click on the second address makes it the code's.
  const Box& second = l.urlBoxes[1];
  ASSERT_EQ(AddressAt(l, second.x + 5, second.y + second.height / 2), std::optional<std::size_t>(1));
  EXPECT_EQ(AddressAt(l, l.qrBox.x + 1, l.qrBox.y + 1), std::nullopt);
  state.chosen = 1;
  EXPECT_NE(LayOutPupilAddress(state, 1600, 800).qr->dark, l.qr->dark);

  state.listening = false;
  EXPECT_FALSE(LayOutPupilAddress(state, 1600, 800).note.empty());
  EXPECT_FALSE(LayOutPupilAddress(state, 1600, 800).qr);
  state.listening = true;
  state.addresses.clear();
  EXPECT_FALSE(LayOutPupilAddress(state, 1600, 800).note.empty());
}

}  // namespace
}  // namespace kvizor::authoring
