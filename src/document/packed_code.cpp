#include "document/packed_code.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <vector>

namespace kvizor {
namespace {

// Progress reports come at most once per this many bytes of input, and only when the percentage grows,
// so that a progress bar repaints at most about a hundred times per pass.
constexpr std::size_t kProgressStep = std::size_t(1) << 16;
// Share of the packer's progress bar that the counting pass takes; the coding pass takes the rest.
constexpr int kCountingPassPercent = 20;
// A SymbolTable is at most a few hundred entries; a count beyond this would need a file of hundreds of
// megabytes and is taken as damage. It also keeps every rank a code can name comparable in 64 bits.
constexpr std::size_t kMaxSymbolTable = std::size_t(1) << 28;
// The unpacker writes up to this many characters between two checks of its output room.
constexpr std::size_t kOutputSlack = 72;
// The unpacker's main loop works in blocks of this many input bytes and stops this far before the
// end, so that it can read whole 8-byte words without checking for the end.
constexpr std::size_t kBulkBlock = 4096;
constexpr std::size_t kBulkMargin = 16;

constexpr unsigned char kPairFor0 = 252;
constexpr unsigned char kPairFor10 = 253;
constexpr unsigned char kPairFor13 = 254;

// How one group value goes into the data: the byte written first, whether it is doubled (the three
// escapes), and whether a plain copy of it would read back as an escape if the same byte followed.
struct UnitForm {
  unsigned char first;
  bool doubled;
  bool ambiguousAlone;
};

constexpr std::array<UnitForm, 256> MakeUnitForms() {
  std::array<UnitForm, 256> forms{};
  for (int v = 0; v < 256; ++v) {
    forms[v] = {static_cast<unsigned char>(v), false, v >= kPairFor0 && v <= kPairFor13};
  }
  forms[0] = {kPairFor0, true, false};
  forms[10] = {kPairFor10, true, false};
  forms[13] = {kPairFor13, true, false};
  return forms;
}
constexpr std::array<UnitForm, 256> kUnitForms = MakeUnitForms();

// Group values that the four-byte fast path must hand to the careful path.
constexpr std::array<bool, 256> MakeNeedsCare() {
  std::array<bool, 256> care{};
  for (int v = 0; v < 256; ++v) care[v] = kUnitForms[v].doubled || kUnitForms[v].ambiguousAlone;
  return care;
}
constexpr std::array<bool, 256> kNeedsCare = MakeNeedsCare();

const std::string& DamagedFileReason() {
  static const std::string reason = "Извините, файл с данными испорчен.";
  return reason;
}

Failure Damaged() { return Failure{"", DamagedFileReason()}; }

class PercentReporter {
 public:
  explicit PercentReporter(const ProgressFn& fn) : fn_(fn) {}
  void Report(int percent) {
    if (fn_ && percent > last_) {
      last_ = percent;
      fn_(percent, 100);
    }
  }
  int Last() const { return std::max(last_, 0); }

 private:
  const ProgressFn& fn_;
  int last_ = -1;
};

int PercentOf(std::size_t done, std::size_t total, int from, int to) {
  if (total == 0) return to;
  return from + static_cast<int>((static_cast<unsigned long long>(to - from) * done) / total);
}

// A code entry: the code's bits in the low bits above a 5-bit length field.
constexpr std::uint32_t kLengthBits = 5;
constexpr std::uint32_t kLengthMask = (1u << kLengthBits) - 1;

// Rank 0 is the single bit 1; rank r >= 1 is as many zeros as r has binary digits, then r itself.
std::uint32_t CodeEntryOfRank(std::uint32_t rank) {
  if (rank == 0) return (1u << kLengthBits) | 1u;
  const std::uint32_t length = 2 * static_cast<std::uint32_t>(std::bit_width(rank));
  return (rank << kLengthBits) | length;
}

// True when the binary form of the rank holds six ones in a row.
bool HasSixOnesInARow(std::uint32_t rank) {
  return (rank & (rank >> 1) & (rank >> 2) & (rank >> 3) & (rank >> 4) & (rank >> 5)) != 0;
}

struct CharacterCounts {
  std::array<std::uint64_t, 256> count{};
  std::array<unsigned char, 256> byFirstAppearance{};
  int distinct = 0;
};

CharacterCounts CountCharacters(std::string_view text, PercentReporter& progress) {
  CharacterCounts counts;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  // Four tables taken in turn, so that a run of one character does not wait on its own last increment.
  std::array<std::array<std::uint32_t, 256>, 4> partial{};
  for (std::size_t start = 0; start < text.size(); start += kProgressStep) {
    const std::size_t stop = std::min(text.size(), start + kProgressStep);
    std::size_t i = start;
    for (; i + 4 <= stop; i += 4) {
      ++partial[0][bytes[i]];
      ++partial[1][bytes[i + 1]];
      ++partial[2][bytes[i + 2]];
      ++partial[3][bytes[i + 3]];
    }
    for (; i < stop; ++i) ++partial[0][bytes[i]];
    // A chunk is short enough for 32-bit tallies; the totals are 64-bit.
    for (int b = 0; b < 256; ++b) {
      counts.count[b] += std::uint64_t(partial[0][b]) + partial[1][b] + partial[2][b] + partial[3][b];
    }
    partial = {};
    progress.Report(PercentOf(stop, text.size(), 0, kCountingPassPercent / 2));
  }
  int distinct = 0;
  for (int b = 0; b < 256; ++b) distinct += counts.count[b] != 0;
  std::array<bool, 256> seen{};
  for (std::size_t start = 0; start < text.size() && counts.distinct < distinct; start += kProgressStep) {
    const std::size_t stop = std::min(text.size(), start + kProgressStep);
    for (std::size_t i = start; i < stop; ++i) {
      if (!seen[bytes[i]]) {
        seen[bytes[i]] = true;
        counts.byFirstAppearance[counts.distinct++] = bytes[i];
        if (counts.distinct == distinct) break;
      }
    }
    progress.Report(PercentOf(stop, text.size(), kCountingPassPercent / 2, kCountingPassPercent));
  }
  return counts;
}

// The distinct characters by falling count, first appearance deciding between equal counts: the order
// a repeated exchange of neighbours (swapping only when the left count is smaller) settles into.
std::string RankCharacters(const CharacterCounts& counts) {
  std::string order(counts.byFirstAppearance.begin(), counts.byFirstAppearance.begin() + counts.distinct);
  std::stable_sort(order.begin(), order.end(), [&](char a, char b) {
    return counts.count[static_cast<unsigned char>(a)] > counts.count[static_cast<unsigned char>(b)];
  });
  return order;
}

struct CodeBook {
  std::string symbolTable;
  std::array<std::uint32_t, 256> entry{};
  // Set for the guarded book only: the rank-0 character and its second code.
  bool guarded = false;
  unsigned char rankZeroCharacter = 0;
  std::uint32_t secondCodeOfRankZero = 0;
};

CodeBook PlainBook(const std::string& ranked) {
  CodeBook book;
  book.symbolTable = ranked;
  for (std::size_t r = 0; r < ranked.size(); ++r) {
    book.entry[static_cast<unsigned char>(ranked[r])] = CodeEntryOfRank(static_cast<std::uint32_t>(r));
  }
  return book;
}

// A plain data byte 252, 253 or 254 followed by a unit that starts with the same byte (that byte
// again, or the pair for 0, 10 or 13) reads back as a pair, and the reader goes out of step for the
// rest of the file. Nothing else can be misread. Only the packer can avoid it, and only for the texts
// whose plain packing would hold such a sequence; those get the guarded book, which never writes a
// group of 252 or more, i.e. never a group whose first six bits are ones:
//  - ranks whose binary form holds six ones in a row are left unused (their table entries repeat the
//    rank-0 character), so no single code holds six ones in a row;
//  - every code but rank 0 starts with a zero, so if a group's first six bits were ones, its sixth bit
//    would be a rank-0 code. There the rank-0 character is written with its second code instead: one
//    more table entry, repeating it at the next usable rank, whose code starts with a zero.
// The reader needs no change: it decodes both codes to the same character.
CodeBook GuardedBook(const std::string& ranked) {
  CodeBook book;
  book.guarded = true;
  book.rankZeroCharacter = static_cast<unsigned char>(ranked[0]);
  std::uint32_t rank = 0;
  auto nextUsableRank = [&]() {
    while (rank > 0 && HasSixOnesInARow(rank)) {
      book.symbolTable.push_back(static_cast<char>(book.rankZeroCharacter));
      ++rank;
    }
    return rank++;
  };
  for (char c : ranked) {
    const std::uint32_t r = nextUsableRank();
    book.symbolTable.push_back(c);
    book.entry[static_cast<unsigned char>(c)] = CodeEntryOfRank(r);
  }
  const std::uint32_t second = nextUsableRank();
  book.symbolTable.push_back(static_cast<char>(book.rankZeroCharacter));
  book.secondCodeOfRankZero = CodeEntryOfRank(second);
  return book;
}

// Writes the group values of the bit stream as data bytes. With a plain book it gives up (returns false)
// at the first plain 252..254 that the next unit would turn into a pair.
class DataWriter {
 public:
  explicit DataWriter(unsigned char* out) : out_(out) {}

  bool Put(unsigned value) {
    const UnitForm& form = kUnitForms[value];
    if (form.first == pendingAmbiguous_) return false;
    *out_++ = form.first;
    if (form.doubled) *out_++ = form.first;
    pendingAmbiguous_ = form.ambiguousAlone ? form.first : 0;
    return true;
  }

  bool PutFour(std::uint32_t word) {
    const unsigned b0 = word >> 24, b1 = (word >> 16) & 0xFF, b2 = (word >> 8) & 0xFF, b3 = word & 0xFF;
    // Bitwise on purpose: one test of four table entries instead of four branches in the hot loop.
    if (!(static_cast<unsigned>(kNeedsCare[b0]) | kNeedsCare[b1] | kNeedsCare[b2] | kNeedsCare[b3])) {
      out_[0] = static_cast<unsigned char>(b0);
      out_[1] = static_cast<unsigned char>(b1);
      out_[2] = static_cast<unsigned char>(b2);
      out_[3] = static_cast<unsigned char>(b3);
      out_ += 4;
      pendingAmbiguous_ = 0;
      return true;
    }
    return Put(b0) && Put(b1) && Put(b2) && Put(b3);
  }

  unsigned char* End() const { return out_; }

 private:
  unsigned char* out_;
  // The last byte written when it is a plain 252..254, else 0 (no unit starts with 0).
  unsigned pendingAmbiguous_ = 0;
};

std::uint64_t CodedBits(const CodeBook& book, const CharacterCounts& counts) {
  std::uint64_t bits = 0;
  for (int b = 0; b < 256; ++b) bits += counts.count[b] * (book.entry[b] & kLengthMask);
  if (book.guarded) {
    bits += counts.count[book.rankZeroCharacter] * ((book.secondCodeOfRankZero & kLengthMask) - 1);
  }
  return bits;
}

// Appends the data part to `out`; false when a plain book would write an ambiguous pair (then `out`
// is left as it was).
template <bool kGuarded>
bool WriteData(std::string_view text, const CodeBook& book, const CharacterCounts& counts, std::string& out,
               PercentReporter& progress) {
  const std::size_t head = out.size();
  const std::uint64_t groups = (CodedBits(book, counts) + 7) / 8;
  // Room for every group doubled, plus the slack a four-byte write may overrun by.
  out.resize(head + 2 * groups + 8);
  DataWriter writer(reinterpret_cast<unsigned char*>(out.data()) + head);

  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const int fromPercent = progress.Last();
  std::uint64_t acc = 0;  // the last `pending` bits of the stream, in its low bits
  unsigned pending = 0;   // always below 32 between characters, and a multiple of 8 away from the groups
  for (std::size_t start = 0; start < text.size(); start += kProgressStep) {
    const std::size_t stop = std::min(text.size(), start + kProgressStep);
    std::size_t i = start;
    if constexpr (!kGuarded) {
      // Two characters at a time: plain codes are at most 16 bits, so both fit beside fewer than 32
      // pending bits, and the stream's shift-and-merge chain is half as long.
      for (; i + 2 <= stop; i += 2) {
        const std::uint32_t e0 = book.entry[bytes[i]], e1 = book.entry[bytes[i + 1]];
        const unsigned length0 = e0 & kLengthMask, length1 = e1 & kLengthMask;
        const std::uint64_t both = (std::uint64_t(e0 >> kLengthBits) << length1) | (e1 >> kLengthBits);
        acc = (acc << (length0 + length1)) | both;
        pending += length0 + length1;
        if (pending >= 32) {
          pending -= 32;
          if (!writer.PutFour(static_cast<std::uint32_t>(acc >> pending))) {
            out.resize(head);
            return false;
          }
        }
      }
    }
    for (; i < stop; ++i) {
      std::uint32_t e = book.entry[bytes[i]];
      if constexpr (kGuarded) {
        if (bytes[i] == book.rankZeroCharacter && (pending & 7) == 5 && (acc & 0x1F) == 0x1F) {
          e = book.secondCodeOfRankZero;
        }
      }
      const unsigned length = e & kLengthMask;
      acc = (acc << length) | (e >> kLengthBits);
      pending += length;
      if (pending >= 32) {
        pending -= 32;
        if (!writer.PutFour(static_cast<std::uint32_t>(acc >> pending))) {
          out.resize(head);
          return false;
        }
      }
    }
    progress.Report(PercentOf(stop, text.size(), fromPercent, 100));
  }
  bool ok = true;
  while (ok && pending >= 8) {
    pending -= 8;
    ok = writer.Put(static_cast<unsigned>(acc >> pending) & 0xFF);
  }
  if (ok && pending > 0) ok = writer.Put(static_cast<unsigned>(acc << (8 - pending)) & 0xFF);
  if (!ok) {
    out.resize(head);
    return false;
  }
  out.resize(static_cast<std::size_t>(writer.End() - reinterpret_cast<unsigned char*>(out.data())));
  return true;
}

std::string Header(const CodeBook& book) {
  std::string header = std::to_string(book.symbolTable.size());
  header.push_back(' ');
  header += book.symbolTable;
  return header;
}

// The group value of the unit at p (p < end), advancing p past it.
inline unsigned NextGroup(const unsigned char*& p, const unsigned char* end) {
  const unsigned b = *p;
  if (b >= kPairFor0 && b <= kPairFor13 && p + 1 < end && p[1] == b) {
    p += 2;
    return b == kPairFor13 ? 13u : b == kPairFor10 ? 10u : 0u;
  }
  ++p;
  return b;
}

// A code whose leading zeros did not fit in the bit buffer. Whatever it names lies beyond any table,
// so the text is damaged if the stream is long enough to complete the code; otherwise the zeros are
// padding and the text ends before them.
bool LongCodeCompletes(std::uint64_t acc, unsigned bufferedBits, const unsigned char* p, const unsigned char* end) {
  std::uint64_t zeros = static_cast<unsigned>(std::countl_zero(acc));
  bool runEnded = zeros < bufferedBits;
  if (!runEnded) zeros = bufferedBits;
  std::uint64_t available = bufferedBits;
  while (p < end) {
    const unsigned group = NextGroup(p, end);
    if (!runEnded) {
      if (group == 0) {
        zeros += 8;
      } else {
        zeros += static_cast<unsigned>(std::countl_zero(static_cast<std::uint8_t>(group)));
        runEnded = true;
      }
    }
    available += 8;
    if (runEnded && available >= 2 * zeros) return true;
  }
  return runEnded && available >= 2 * zeros;
}

// Decodes the next few codes at once from the stream's leading bits: up to six whole codes that lie
// within them and name ranks the table has. Fourteen bits take every rank below 128 in one look-up
// (the entries of the codes a text uses most stay in the cache); a small PackedCode gets a peek of
// twelve bits, whose table is built four times faster. The width is fixed at compile time because the
// shift that takes the peek lies on the decoder's critical path.
template <unsigned kBits>
class PeekTable {
 public:
  static constexpr unsigned kMaxCodes = 6;
  // Eight bytes, the characters first, so that one copy of the entry writes them all.
  struct Entry {
    unsigned char characters[kMaxCodes];
    std::uint8_t count;  // 0 when the first code is longer than the peek or names a missing rank
    std::uint8_t bits;
  };
  static_assert(sizeof(Entry) == 8);

  PeekTable(const unsigned char* table, std::size_t symbols) : entries_(1u << kBits) {
    for (std::uint32_t index = 0; index < (1u << kBits); ++index) {
      Entry e{};
      while (e.count < kMaxCodes) {
        const unsigned left = kBits - e.bits;
        const std::uint32_t rest = index & ((1u << left) - 1);  // the bits not yet decoded, low-aligned
        if (rest == 0) break;
        const unsigned zeros = left - static_cast<unsigned>(std::bit_width(rest));
        const unsigned length = zeros == 0 ? 1 : 2 * zeros;
        if (length > left) break;
        const std::uint32_t rank = zeros == 0 ? 0 : rest >> (left - length);
        if (rank >= symbols) break;
        e.characters[e.count++] = table[rank];
        e.bits = static_cast<std::uint8_t>(e.bits + length);
      }
      entries_[index] = e;
    }
  }

  const Entry& At(std::uint64_t stream) const { return entries_[stream >> (64 - kBits)]; }

 private:
  std::vector<Entry> entries_;
};

// True when any of the eight bytes is 252, 253 or 254, the bytes that may open a pair.
inline bool MayHoldPair(std::uint64_t eightBytes) {
  constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL, kHigh = 0x8080808080808080ULL;
  auto zeroBytes = [](std::uint64_t x) { return ~(((x & kLow7) + kLow7) | x) & kHigh; };
  const std::uint64_t topSix = zeroBytes(~eightBytes & 0xFCFCFCFCFCFCFCFCULL);  // 252..255
  const std::uint64_t all = zeroBytes(~eightBytes);                              // 255
  return (topSix & ~all) != 0;
}

// Tops the bit buffer up to more than 56 bits, or to the end of the data.
inline void Refill(std::uint64_t& acc, unsigned& buffered, const unsigned char*& p, const unsigned char* end) {
  if (buffered > 56) return;
  if (end - p >= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
    if (!MayHoldPair(word)) {
      // No pair among them: the whole bytes that fit go in as they stand.
      const unsigned take = (64 - buffered) / 8;
      const unsigned filled = buffered + 8 * take;
      const std::uint64_t keep = filled == 64 ? ~std::uint64_t(0) : ~(~std::uint64_t(0) >> filled);
      acc |= (word >> buffered) & keep;
      buffered = filled;
      p += take;
      return;
    }
  }
  while (buffered <= 56 && p < end) {
    acc |= static_cast<std::uint64_t>(NextGroup(p, end)) << (56 - buffered);
    buffered += 8;
  }
}

// Decodes the data part, from p to end, with the SymbolTable `table` of `symbols` entries.
template <unsigned kPeekBits>
Result<std::string> DecodeData(const unsigned char* table, std::size_t symbols, const unsigned char* base,
                               const unsigned char* p, const unsigned char* const end, PercentReporter& progress) {
  const std::size_t total = static_cast<std::size_t>(end - base);
  const PeekTable<kPeekBits> peek(table, symbols);
  std::string out;
  out.resize(2 * static_cast<std::size_t>(end - p) + kOutputSlack);
  std::size_t o = 0;
  const unsigned char* nextReport = p + kProgressStep;

  // Stream bits, most significant first. Past `buffered` there are zeros or, after a top-up of whole
  // words, the first bits of the next byte; nothing is decided on them.
  std::uint64_t acc = 0;
  unsigned buffered = 0;

  // The bulk of the data, in blocks whose output room is made once: at most one character per bit.
  while (static_cast<std::size_t>(end - p) > kBulkMargin) {
    const unsigned char* const blockEnd = p + std::min(kBulkBlock, static_cast<std::size_t>(end - p) - kBulkMargin);
    const std::size_t room = 8 * (kBulkBlock + kBulkMargin) + kOutputSlack;
    if (out.size() - o < room) out.resize(std::max(2 * out.size(), o + room));
    if (p >= nextReport) {
      progress.Report(PercentOf(static_cast<std::size_t>(p - base), total, 0, 100));
      nextReport = p + kProgressStep;
    }
    char* const text = out.data();
    while (p < blockEnd) {
      // Top up to 57..64 bits; between two top-ups at least one bit goes, so fewer than 64 are held.
      std::uint64_t word;
      std::memcpy(&word, p, sizeof word);
      if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
      if (!MayHoldPair(word)) {
        // The low bits below the whole bytes taken hold the start of the next byte. That byte is plain,
        // so the next top-up puts the same bits in the same place again: they may stay.
        const unsigned take = (64 - buffered) / 8;
        acc |= word >> buffered;
        buffered += 8 * take;
        p += take;
      } else {
        while (buffered <= 56) {
          acc |= static_cast<std::uint64_t>(NextGroup(p, end)) << (56 - buffered);
          buffered += 8;
        }
      }
      // Four peeks of at most 14 bits each fit in the 57 bits, so none of them needs a check.
      bool slow = false;
      for (int k = 0; k < 4 && !slow; ++k) {
        const auto& entry = peek.At(acc);
        std::memcpy(text + o, &entry, sizeof entry);
        o += entry.count;
        acc <<= entry.bits;
        buffered -= entry.bits;
        slow = entry.count == 0;
      }
      if (!slow) continue;
      // A code longer than the peek, or one that names a rank past the table.
      const unsigned zeros = static_cast<unsigned>(std::countl_zero(acc));
      if (zeros == 0) return Damaged();  // only an empty table leaves rank 0 out of the peek
      const unsigned length = 2 * zeros;
      if (length > buffered) {
        if (buffered <= 56) continue;  // the top-up completes it
        // Not even a full buffer completes the code: its zeros run on past 28.
        if (LongCodeCompletes(acc, buffered, p, end)) return Damaged();
        out.resize(o);
        progress.Report(100);
        return out;
      }
      const std::uint64_t rank = acc >> (64 - length);
      if (rank >= symbols) return Damaged();
      text[o++] = static_cast<char>(table[rank]);
      acc = length < 64 ? acc << length : 0;
      buffered -= length;
    }
  }

  // The last few bytes, checked one by one, and the final bits.
  for (;;) {
    Refill(acc, buffered, p, end);
    if (buffered == 0) break;
    if (p >= nextReport) {
      progress.Report(PercentOf(static_cast<std::size_t>(p - base), total, 0, 100));
      nextReport = p + kProgressStep;
    }
    if (out.size() - o < kOutputSlack) out.resize(2 * out.size());
    char* const text = out.data();
    const bool lastBits = p == end;
    bool incomplete = false;
    // Every code of up to 16 bits is whole while 16 bits are buffered; longer ones may need a refill.
    while (buffered >= 16 || (lastBits && buffered > 0)) {
      const auto& entry = peek.At(acc);
      // Near the end the peek may reach past the buffered bits, which are no part of the stream yet.
      if (entry.count != 0 && (buffered >= kPeekBits || entry.bits <= buffered)) {
        std::memcpy(text + o, &entry, sizeof entry);
        o += entry.count;
        acc <<= entry.bits;
        buffered -= entry.bits;
        continue;
      }
      // One code at a time: it is longer than the peek, or names a rank past the table, or the peek
      // reaches past the last buffered bits.
      const unsigned zeros = static_cast<unsigned>(std::countl_zero(acc));
      if (zeros == 0) {
        if (symbols == 0) return Damaged();
        text[o++] = static_cast<char>(table[0]);
        acc <<= 1;
        buffered -= 1;
        continue;
      }
      const unsigned length = 2 * zeros;
      if (length > buffered) {
        incomplete = true;
        break;
      }
      const std::uint64_t rank = acc >> (64 - length);
      if (rank >= symbols) return Damaged();
      text[o++] = static_cast<char>(table[rank]);
      acc = length < 64 ? acc << length : 0;
      buffered -= length;
    }
    if (incomplete) {
      if (lastBits) break;  // padding
      if (buffered > 56) {
        if (LongCodeCompletes(acc, buffered, p, end)) return Damaged();
        break;
      }
    }
  }
  out.resize(o);
  progress.Report(100);
  return out;
}

}  // namespace

std::string PackSummaryText(std::string_view text, const ProgressFn& progressFn) {
  PercentReporter progress(progressFn);
  progress.Report(0);
  const CharacterCounts counts = CountCharacters(text, progress);
  const std::string ranked = RankCharacters(counts);

  CodeBook book = PlainBook(ranked);
  std::string packed = Header(book);
  if (!WriteData<false>(text, book, counts, packed, progress)) {
    // Only a text whose plain packing would hold an ambiguous pair gets here; every other text keeps
    // the plain packing byte for byte.
    book = GuardedBook(ranked);
    packed = Header(book);
    const bool written = WriteData<true>(text, book, counts, packed, progress);
    assert(written && "the guarded book cannot produce a plain 252..254");
    (void)written;
  }
  progress.Report(100);
  return packed;
}

Result<std::string> UnpackPackedCode(std::string_view packed, const ProgressFn& progressFn) {
  PercentReporter progress(progressFn);
  progress.Report(0);

  // The count: the digits before the first space, which must stand on the first line.
  const std::size_t space = packed.find(' ');
  if (space == std::string_view::npos || space == 0) return Damaged();
  std::size_t symbols = 0;
  for (std::size_t i = 0; i < space; ++i) {
    const unsigned char c = static_cast<unsigned char>(packed[i]);
    if (c < '0' || c > '9') return Damaged();
    symbols = symbols * 10 + (c - '0');
    if (symbols > kMaxSymbolTable) return Damaged();
  }
  const std::size_t tableStart = space + 1;
  if (symbols > packed.size() - tableStart) return Damaged();

  const auto* base = reinterpret_cast<const unsigned char*>(packed.data());
  const unsigned char* table = base + tableStart;
  const unsigned char* p = table + symbols;
  const unsigned char* const end = base + packed.size();
  // Below this much data the wide peek table costs more to build than it saves.
  constexpr std::size_t kWidePeekFrom = std::size_t(1) << 18;
  if (static_cast<std::size_t>(end - p) >= kWidePeekFrom) return DecodeData<14>(table, symbols, base, p, end, progress);
  return DecodeData<12>(table, symbols, base, p, end, progress);
}

}  // namespace kvizor
