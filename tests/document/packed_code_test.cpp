#include "document/packed_code.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kvizor {
namespace {

using namespace std::string_literals;

// ---------------------------------------------------------------------------------------------------
// Literal transcriptions of the format's rules, slow and simple on purpose: bit strings of '0'/'1',
// the exchange sort pass by pass, the reader's pair checks byte by byte. The production code is
// checked against them.

std::string CodeOfRank(std::size_t r) {
  if (r == 0) return "1";
  std::string binary;
  for (std::size_t v = r; v > 0; v >>= 1) binary.insert(binary.begin(), char('0' + (v & 1)));
  return std::string(binary.size(), '0') + binary;
}

struct ReferencePacking {
  std::string packed;
  bool ambiguous = false;  // a plain 252..254 is followed by a unit that starts with the same byte
};

ReferencePacking ReferencePack(std::string_view text) {
  std::vector<unsigned char> symbols;
  std::vector<std::size_t> counts;
  for (unsigned char c : text) {
    auto it = std::find(symbols.begin(), symbols.end(), c);
    if (it == symbols.end()) {
      symbols.push_back(c);
      counts.push_back(1);
    } else {
      ++counts[static_cast<std::size_t>(it - symbols.begin())];
    }
  }
  for (long limit = static_cast<long>(symbols.size()) - 1;; --limit) {
    bool swapped = false;
    for (long i = 1; i <= limit; ++i) {
      if (counts[i - 1] < counts[i]) {
        std::swap(counts[i - 1], counts[i]);
        std::swap(symbols[i - 1], symbols[i]);
        swapped = true;
      }
    }
    if (!swapped) break;
  }
  ReferencePacking result;
  result.packed = std::to_string(symbols.size()) + " " + std::string(symbols.begin(), symbols.end());
  int lastPlain = -1;
  auto writeGroup = [&](const std::string& bits) {
    const int v = std::stoi(bits, nullptr, 2);
    const int pair = v == 0 ? 252 : v == 10 ? 253 : v == 13 ? 254 : -1;
    const int first = pair >= 0 ? pair : v;
    if (lastPlain >= 252 && lastPlain <= 254 && first == lastPlain) result.ambiguous = true;
    result.packed.push_back(static_cast<char>(first));
    if (pair >= 0) result.packed.push_back(static_cast<char>(pair));
    lastPlain = pair >= 0 ? -1 : v;
  };
  std::string buffer;
  for (unsigned char c : text) {
    const auto rank = static_cast<std::size_t>(std::find(symbols.begin(), symbols.end(), c) - symbols.begin());
    buffer += CodeOfRank(rank);
    while (buffer.size() >= 8) {
      writeGroup(buffer.substr(0, 8));
      buffer.erase(0, 8);
    }
  }
  if (!buffer.empty()) writeGroup(buffer + std::string(8 - buffer.size(), '0'));
  return result;
}

std::optional<std::string> ReferenceUnpack(std::string_view packed) {
  const std::string_view firstLine = packed.substr(0, packed.find_first_of("\r\n"));
  const std::size_t space = firstLine.find(' ');
  if (space == std::string_view::npos || space == 0) return std::nullopt;
  std::size_t n = 0;
  for (char c : firstLine.substr(0, space)) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<std::size_t>(c - '0');
    if (n > packed.size()) return std::nullopt;
  }
  if (n > packed.size() - space - 1) return std::nullopt;
  const std::string_view table = packed.substr(space + 1, n);
  std::size_t p = space + 1 + n;
  std::string buffer, out;
  auto bitsOf = [](unsigned v) {
    std::string s;
    for (int i = 7; i >= 0; --i) s.push_back(char('0' + ((v >> i) & 1)));
    return s;
  };
  auto at = [&](std::size_t i) { return static_cast<unsigned char>(packed[i]); };
  while (p < packed.size()) {
    if (p + 1 < packed.size() && at(p) == 254 && at(p + 1) == 254) {
      buffer += "00001101", p += 2;
    } else if (p + 1 < packed.size() && at(p) == 253 && at(p + 1) == 253) {
      buffer += "00001010", p += 2;
    } else if (p + 1 < packed.size() && at(p) == 252 && at(p + 1) == 252) {
      buffer += "00000000", p += 2;
    } else {
      buffer += bitsOf(at(p)), p += 1;
    }
    for (;;) {
      if (buffer.empty()) break;
      const std::size_t z = std::min(buffer.find('1'), buffer.size());
      if (z == 0) {
        if (table.empty()) return std::nullopt;
        out.push_back(table[0]);
        buffer.erase(0, 1);
        continue;
      }
      if (buffer.size() < 2 * z) break;
      std::size_t r = 0;
      for (std::size_t i = z; i < 2 * z; ++i) {
        r = r * 2 + static_cast<std::size_t>(buffer[i] - '0');
        if (r >= table.size()) return std::nullopt;  // only grows from here
      }
      out.push_back(table[r]);
      buffer.erase(0, 2 * z);
    }
  }
  return out;
}

std::string DataPartOf(const std::string& packed) {
  const std::size_t space = packed.find(' ');
  return packed.substr(space + 1 + std::stoul(packed.substr(0, space)));
}

// ---------------------------------------------------------------------------------------------------
// Texts for the property tests.

// Lines of Latin and Cyrillic (Windows-1251) words, digits and punctuation, each ending in CR LF.
std::string RandomSummaryLikeText(std::mt19937& rng, std::size_t lines) {
  static const std::string alphabet =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.,/?!-_ "
      "\xE0\xE1\xE2\xE3\xE4\xE5\xE6\xE7\xE8\xE9\xEA\xEB\xEC\xED\xEE\xEF\xF0\xF1\xF2\xF3\xF4\xF5\xF6\xF7"
      "\xF8\xF9\xFA\xFB\xFC\xFD\xFE\xFF\xC0\xC1\xC2\xC3\xC4\xC5\xA8\xB8";
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1), len(0, 70), kind(0, 5);
  std::string text;
  for (std::size_t l = 0; l < lines; ++l) {
    switch (kind(rng)) {
      case 0: text += "0"; break;
      case 1: text += "Times New Roman"; break;
      case 2: text += std::to_string(rng() % 40); break;
      default:
        for (std::size_t i = len(rng); i > 0; --i) text.push_back(alphabet[pick(rng)]);
    }
    text += "\r\n";
  }
  return text;
}

// Few distinct characters with a dominant one in long runs: the runs of one-bits that make the
// bytes 252..254, next to the rare characters whose codes make 0, 10 and 13.
std::string RandomRunText(std::mt19937& rng, std::size_t length) {
  const std::size_t distinct = 2 + rng() % 14;
  std::uniform_int_distribution<std::size_t> run(1, 16), rare(1, distinct - 1);
  std::string text;
  while (text.size() < length) {
    text.append(run(rng), 'a');
    const std::size_t others = 1 + rng() % 3;
    for (std::size_t i = 0; i < others; ++i) text.push_back(static_cast<char>('a' + rare(rng)));
  }
  return text;
}

// Six leading ones then the rank-1 code make the byte 253 and, again, a second 253: blocks of a
// dominant character in runs around six with one of two others between them hit that head on.
std::string RandomNearSixRuns(std::mt19937& rng, std::size_t length) {
  std::string text;
  while (text.size() < length) {
    text.append(4 + rng() % 4, 'a');
    text.push_back(rng() % 4 ? 'b' : 'c');
  }
  return text;
}

// Any bytes, often all 256 values: ranks up to the last one the code can name.
std::string RandomBytes(std::mt19937& rng, std::size_t length) {
  std::string text(length, '\0');
  const unsigned mask = (rng() & 1) ? 0xFF : 0x0F;
  for (char& c : text) c = static_cast<char>(rng() & mask);
  return text;
}

// ---------------------------------------------------------------------------------------------------

struct PackCase {
  const char* why;
  std::string text;
  std::string packed;
};

TEST(PackSummaryTextTest, WritesTheCodeByteForByte) {
  const std::vector<PackCase> cases = {
      {"a twice, the rest once in first-appearance order: 1 1 01 0010 0011, padded", "aab\r\n",
       "4 ab\r\n\xD2\x30"s},
      {"bit stream 11101001 0: the padded last group is 0 and is written as a pair", "aaabc",
       "3 abc\xE9\xFC\xFC"s},
      {"counts 3, 2 and three times 1 rank z, y, x, CR, LF: 0010 01 01 1 1 1 0011 000100", "xyyzzz\r\n",
       "5 zyx\r\n\x25\xE6\x20"s},
      {"one character: every occurrence is a single one-bit, four of them padded", "aaaa", "1 a\xF0"s},
      {"eight one-bits fill the byte exactly: no padding byte", "aaaaaaaa", "1 a\xFF"s},
      {"1 1 01 1 1 01 is exactly eight bits", "aabaab", "2 ab\xDD"s},
      {"k (count 1) ranks 10 behind ten pairs: its code 00001010 is the group 10, a pair of 253",
       "kaabbccddeeffgghhiijj",
       "11 abcdefghijk\xFD\xFD\xD4\x88\xCC\x41\x05\x14\x61\x87\x1C\x20\x20\x24\x24"s},
      {"n ranks 13: its code 00001101 is the group 13, a pair of 254", "naabbccddeeffgghhiijjkkllmm",
       "14 abcdefghijklmn\xFE\xFE\xD4\x88\xCC\x41\x05\x14\x61\x87\x1C\x20\x20\x24\x24\x28\x28\x2C\x2C\x30\x30"s},
      {"nothing to pack: the count 0 and the space", "", "0 "},
  };
  for (const PackCase& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(PackSummaryText(c.text), c.packed);
    auto unpacked = UnpackPackedCode(c.packed);
    ASSERT_TRUE(unpacked.ok());
    EXPECT_EQ(unpacked.value(), c.text);
  }
}

// Six a then b is 11111101, the byte 253; twice in a row it reads back as the pair for 10 and the
// file is lost. The packer writes a second code for a where a would be the sixth leading one of a
// byte: the table gains a third entry (a again, rank 2, code 0010), and the stream becomes
// 11111 0010 01 11111 1 01, padded: F9 3F A0.
TEST(PackSummaryTextTest, NeverWritesAPlainByteThatReadsAsAPair) {
  const std::string text = "aaaaaabaaaaaab";
  ASSERT_EQ(ReferencePack(text).packed, "2 ab\xFD\xFD"s);
  EXPECT_FALSE(UnpackPackedCode("2 ab\xFD\xFD"s).ok());

  const std::string packed = PackSummaryText(text);
  EXPECT_EQ(packed, "3 aba\xF9\x3F\xA0"s);
  EXPECT_EQ(ReferenceUnpack(packed), text);
}

TEST(UnpackPackedCodeTest, DecodesEdgeCases) {
  const std::vector<std::pair<const char*, std::pair<std::string, std::string>>> cases = {
      {"no data: no characters", {"1 a", ""}},
      {"a table of none and no data", {"0 ", ""}},
      {"the pair for 0 as the last byte is eight padding zeros", {"1 a\xFC\xFC"s, ""}},
      {"padding after a code is dropped", {"1 a\x80"s, "a"}},
      {"a code split over a pair and the next byte: 00001010 then 1... is rank 10, then rank 0",
       {"11 abcdefghijk\xFD\xFD\x80"s, "ka"}},
      {"a run of zero bytes too short to complete its code is padding", {"1 a\x80\xFC\xFC\xFC\xFC\xFC\xFC"s, "a"}},
      {"the count may name a table holding line breaks", {"3 \r\n \x5F"s, "\n\n\r\r\r\r"}},
  };
  for (const auto& [why, io] : cases) {
    SCOPED_TRACE(why);
    auto result = UnpackPackedCode(io.first);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.value(), io.second);
    EXPECT_EQ(ReferenceUnpack(io.first), io.second);
  }
}

TEST(UnpackPackedCodeTest, RejectsDamagedInput) {
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"empty", ""},
      {"no space", "12"},
      {"nothing before the space", " ab\x80"},
      {"a letter in the count", "x ab\x80"},
      {"a sign in the count", "-1 a\x80"},
      {"the first line ends before the space", "4\r\n ab"},
      {"a table longer than the file", "5 ab"},
      {"a count of absurd size", "99999999999999999999 a"},
      {"01 names rank 1 of a one-entry table", "1 a\x40"s},
      {"any code names a rank of an empty table", "0 \x80"s},
      {"two plain 253 read as the pair for 10: rank 10 of two", "2 ab\xFD\xFD"s},
      {"forty zeros, a one and enough bits after it: a rank far past the table",
       "1 a\xFC\xFC\xFC\xFC\xFC\xFC\xFC\xFC\xFC\xFC\x80\xFF\xFF\xFF\xFF\xFF"s},
  };
  for (const auto& [why, packed] : cases) {
    SCOPED_TRACE(why);
    auto result = UnpackPackedCode(packed);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().reason, "Извините, файл с данными испорчен.");
    EXPECT_FALSE(ReferenceUnpack(packed).has_value());
  }
}

// The fast reader must agree with the literal one on anything, valid or not; truncations of valid
// files and random bytes behind a plausible header are where a buffered reader slips.
TEST(UnpackPackedCodeTest, AgreesWithTheLiteralReaderOnDamagedFiles) {
  std::mt19937 rng(20261222);
  for (int round = 0; round < 600; ++round) {
    std::string packed;
    switch (round % 4) {
      case 0: {
        packed = PackSummaryText(RandomSummaryLikeText(rng, 1 + rng() % 30));
        packed.resize(rng() % (packed.size() + 1));
        break;
      }
      case 1: {
        packed = PackSummaryText(RandomRunText(rng, 1 + rng() % 300));
        for (int flips = 1 + static_cast<int>(rng() % 4); flips > 0; --flips) {
          packed[rng() % packed.size()] = static_cast<char>(rng());
        }
        break;
      }
      case 2: {
        const std::size_t n = rng() % 8;
        packed = std::to_string(n) + " " + RandomBytes(rng, n + rng() % 200);
        break;
      }
      default: {
        // Long zero runs, written as pairs of 252, between ones.
        const std::size_t n = 1 + rng() % 300;
        packed = std::to_string(n) + " " + RandomBytes(rng, n);
        for (int i = static_cast<int>(rng() % 40); i > 0; --i) {
          packed += (rng() % 3 == 0) ? std::string(1, static_cast<char>(rng())) : "\xFC\xFC"s;
        }
      }
    }
    SCOPED_TRACE(round);
    auto fast = UnpackPackedCode(packed);
    auto literal = ReferenceUnpack(packed);
    ASSERT_EQ(fast.ok(), literal.has_value());
    if (literal) {
      ASSERT_EQ(fast.value(), *literal);
    }
  }
}

// The packed form of every text reads back through the literal reader; where the plain packing is
// unambiguous it is kept byte for byte, and the data never holds NUL, LF or CR.
// A golden pair: data/ranks.txt needs the guarded table (six "a" then "b", twice) and has 82 distinct
// characters, so its ranks pass 63, whose code would hold six ones in a row: the table names "a" again
// there. Packing and reading back agree with each other whatever ranks are skipped; only fixed bytes
// show which ones are, and other readers of the format expect exactly these.
TEST(PackSummaryTextTest, SkipsTheRanksAGoldenFileSkips) {
  auto read = [](const char* name) {
    std::ifstream in(std::string(KVIZOR_TEST_DATA) + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string text = read("ranks.txt"), packed = read("ranks.packed");
  ASSERT_EQ(text.size(), 94u);
  EXPECT_EQ(PackSummaryText(text), packed);
  auto unpacked = UnpackPackedCode(packed);
  ASSERT_TRUE(unpacked.ok());
  EXPECT_EQ(unpacked.value(), text);
}

TEST(PackSummaryTextTest, EveryTextReadsBackAndUnambiguousOnesKeepThePlainPacking) {
  std::mt19937 rng(7);
  int mended = 0;
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    switch (round % 4) {
      case 0: text = RandomSummaryLikeText(rng, 1 + rng() % 40); break;
      case 1: text = RandomRunText(rng, 1 + rng() % 400); break;
      case 2: text = RandomNearSixRuns(rng, 1 + rng() % 200); break;
      default: text = RandomBytes(rng, rng() % 3000);
    }
    SCOPED_TRACE(round);
    const std::string packed = PackSummaryText(text);
    const ReferencePacking plain = ReferencePack(text);
    if (plain.ambiguous) {
      ++mended;
    } else {
      ASSERT_EQ(packed, plain.packed);
    }
    ASSERT_EQ(ReferenceUnpack(packed), text);
    auto unpacked = UnpackPackedCode(packed);
    ASSERT_TRUE(unpacked.ok());
    ASSERT_EQ(unpacked.value(), text);
    ASSERT_EQ(DataPartOf(packed).find_first_of("\0\n\r"s), std::string::npos);
  }
  // The run texts are built to hit the ambiguity; a test that never meets it proves nothing.
  EXPECT_GT(mended, 100);
}

// Large files take the unpacker's word-at-a-time path and its wide peek table; damage deep inside
// them must be judged as the literal reader judges it.
TEST(PackSummaryTextTest, LargeTextsReadBackAndDamageIsJudgedAlike) {
  std::mt19937 rng(99);
  int mended = 0;
  for (std::string text : {RandomSummaryLikeText(rng, 20000), RandomRunText(rng, 400000), RandomBytes(rng, 300000)}) {
    const std::string packed = PackSummaryText(text);
    mended += ReferencePack(text).ambiguous;
    ASSERT_EQ(ReferenceUnpack(packed), text);
    auto unpacked = UnpackPackedCode(packed);
    ASSERT_TRUE(unpacked.ok());
    ASSERT_EQ(unpacked.value(), text);

    std::string damaged = packed;
    for (int i = 0; i < 3; ++i) damaged[damaged.size() / 2 + rng() % (damaged.size() / 2)] = static_cast<char>(rng());
    auto fast = UnpackPackedCode(damaged);
    auto literal = ReferenceUnpack(damaged);
    ASSERT_EQ(fast.ok(), literal.has_value());
    if (literal) {
      ASSERT_EQ(fast.value(), *literal);
    }
  }
  EXPECT_GE(mended, 1);
}

TEST(PackedCodeProgressTest, ReportsFewRisingPercentagesEndingAtHundred) {
  std::mt19937 rng(3);
  const std::string text = RandomSummaryLikeText(rng, 60000);
  auto check = [](const std::vector<std::pair<int, int>>& calls) {
    ASSERT_FALSE(calls.empty());
    EXPECT_LE(calls.size(), 202u);
    for (std::size_t i = 0; i < calls.size(); ++i) {
      EXPECT_EQ(calls[i].second, 100);
      if (i > 0) {
        EXPECT_GT(calls[i].first, calls[i - 1].first);
      }
    }
    EXPECT_EQ(calls.front().first, 0);
    EXPECT_EQ(calls.back().first, 100);
  };
  std::vector<std::pair<int, int>> packCalls, unpackCalls;
  const std::string packed = PackSummaryText(text, [&](int at, int of) { packCalls.emplace_back(at, of); });
  check(packCalls);
  ASSERT_TRUE(UnpackPackedCode(packed, [&](int at, int of) { unpackCalls.emplace_back(at, of); }).ok());
  check(unpackCalls);
}

}  // namespace
}  // namespace kvizor
