/*
 * Builds a zip archive in one string. Add checks an entry, packs it and appends its local header,
 * name and data to body_, while entries_ remembers what the directory must repeat. Finish writes
 * that directory and the end record behind the data and empties the writer. Both header kinds go
 * through PutSharedFields, so their common fields cannot drift apart. The size checks in Add are
 * what let Finish narrow offsets and counts without checks of its own.
 */
#include "interchange/zip_writer.h"

#include <zlib.h>

#include <algorithm>

#include "document/cp1251.h"

namespace kvizor::interchange {
namespace {

constexpr std::uint32_t kLocalHeaderSignature = 0x04034b50;
constexpr std::uint32_t kCentralHeaderSignature = 0x02014b50;
constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint16_t kVersionNeeded = 20;        // deflate and folders
// The high byte 3 names Unix; the low byte 0x14 is 20, version 2.0 of the format.
constexpr std::uint16_t kVersionMadeByUnix = 0x0314;  // Unix, so that the permissions below are read
constexpr std::uint16_t kUtf8NameFlag = 0x0800;
constexpr std::uint16_t kMethodStored = 0;
constexpr std::uint16_t kMethodDeflated = 8;
constexpr std::uint32_t kRegularFileMode = 0100644;
// These three are the fixed parts without names, and Add uses them to foresee the final size. They
// must match what Add, PutSharedFields and Finish really write.
constexpr std::size_t kLocalHeaderBytes = 30;
constexpr std::size_t kCentralHeaderBytes = 46;
constexpr std::size_t kEndRecordBytes = 22;

// Low byte first, as the format wants: kLocalHeaderSignature comes out as 50 4B 03 04.
void Put16(std::string& out, std::uint16_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>(v >> 8);
}
void Put32(std::string& out, std::uint32_t v) {
  Put16(out, static_cast<std::uint16_t>(v & 0xFFFF));
  Put16(out, static_cast<std::uint16_t>(v >> 16));
}

// Raw deflate (no zlib header or trailer), as zip entries hold it.
Result<std::string> Deflate(std::string_view bytes) {
  z_stream z{};
  // Negative window bits are how zlib is asked for raw deflate.
  if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    return Failure{{}, "deflate could not start"};
  // With room for the worst case, a single Z_FINISH call can take all the input, so any result but
  // Z_STREAM_END counts as failure below.
  std::string out(deflateBound(&z, static_cast<uLong>(bytes.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = static_cast<uInt>(bytes.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int rc = deflate(&z, Z_FINISH);
  // The length is read before deflateEnd, which runs on success and failure alike so that zlib's
  // state is freed.
  out.resize(z.total_out);
  deflateEnd(&z);
  if (rc != Z_STREAM_END) return Failure{{}, "deflate failed"};
  return out;
}

}  // namespace

bool IsSafeZipName(std::string_view name) {
  if (name.empty() || name.front() == '/' || name.back() == '/') return false;
  std::size_t pos = 0;
  while (pos < name.size()) {
    if (!DecodeUtf8(name, pos)) return false;
  }
  std::size_t start = 0;
  for (;;) {
    // Without a further "/" the part runs to the end of the name. "a//b" is refused for its empty
    // part, while "..a" passes, since only whole parts are compared.
    const std::size_t end = std::min(name.find('/', start), name.size());
    const std::string_view part = name.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    if (end == name.size()) break;
    start = end + 1;
  }
  // Looking at single bytes is enough: in UTF-8 the bytes of a non-ASCII character are all 0x80 or
  // above and match none of these.
  return std::none_of(name.begin(), name.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b < 0x20 || b == 0x7F || c == '\\' || c == ':';
  });
}

ZipWriter::ZipWriter(std::time_t modified) {
  std::tm local{};
  localtime_r(&modified, &local);
  // The format counts years from 1980; a clock set before that gets its first day.
  if (local.tm_year < 80) local = std::tm{0, 0, 0, 1, 0, 80, 0, 0, 0, 0, nullptr};
  // The year has seven bits, so 127 years after 1980 is the last that fits; month, day and time
  // are kept.
  if (local.tm_year > 207) local.tm_year = 207;
  // Hours, minutes and half seconds are packed as 5, 6 and 5 bits: 13:45:30 gives 28079.
  dosTime_ = static_cast<std::uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
  dosDate_ = static_cast<std::uint16_t>(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
}

Status ZipWriter::Add(const std::string& name, std::string_view bytes, ZipMethod method) {
  // Every refusal, here and further down, comes before body_, names_ or entries_ changes, so a
  // failed Add leaves the archive as it was.
  if (!IsSafeZipName(name)) return Status::Failure("not a name for a file of a package: " + name);
  if (names_.count(name)) return Status::Failure("a package cannot hold two files named " + name);
  if (entries_.size() >= kMaxZipEntries) return Status::Failure("too many files for one package");
  if (bytes.size() > kMaxZipBytes) return Status::Failure("a file too large for a package: " + name);

  std::string deflated;
  Entry e;
  e.name = name;
  e.size = static_cast<std::uint32_t>(bytes.size());
  e.crc = static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
  std::string_view data = bytes;
  e.method = kMethodStored;
  if (method == ZipMethod::Deflated) {
    auto packed = Deflate(bytes);
    if (!packed) return packed.error();
    // Data that does not shrink is stored: a reader then copies it instead of inflating.
    if (packed.value().size() < bytes.size()) {
      // The bytes move out of packed, which ends with this block; data views deflated, which lives
      // until the body is written.
      deflated = std::move(packed.value());
      data = deflated;
      e.method = kMethodDeflated;
    }
  }
  e.packedSize = static_cast<std::uint32_t>(data.size());
  // Counts the directory as it would stand with this entry included. A first file "a.txt" of 3
  // stored bytes needs 30 + 5 + 3 for itself and 46 + 22 + 5 here, 111 bytes in all.
  const std::uint64_t directory =
      (entries_.size() + 1) * kCentralHeaderBytes + kEndRecordBytes + nameBytes_ + name.size();
  if (body_.size() + kLocalHeaderBytes + name.size() + data.size() + directory > kMaxZipBytes)
    return Status::Failure("the package would be too large");
  // Taken before the header is appended, since the directory points at the header's first byte.
  e.offset = static_cast<std::uint32_t>(body_.size());

  Put32(body_, kLocalHeaderSignature);
  PutSharedFields(body_, e);
  Put16(body_, 0);  // extra field
  body_ += name;
  body_.append(data);
  names_.insert(name);
  nameBytes_ += name.size();
  entries_.push_back(std::move(e));
  return std::nullopt;
}

// The fields the local header and the directory entry hold alike, from the version needed to the name's length.
void ZipWriter::PutSharedFields(std::string& out, const Entry& e) const {
  Put16(out, kVersionNeeded);
  // Set for plain ASCII names too; IsSafeZipName has already made sure that the name is valid
  // UTF-8.
  Put16(out, kUtf8NameFlag);
  Put16(out, e.method);
  Put16(out, dosTime_);
  Put16(out, dosDate_);
  Put32(out, e.crc);
  Put32(out, e.packedSize);
  Put32(out, e.size);
  Put16(out, static_cast<std::uint16_t>(e.name.size()));
}

std::string ZipWriter::Finish() {
  std::string out = std::move(body_);
  // A moved-from string has no promised content; clearing it makes the next archive's offsets
  // start at 0.
  body_.clear();
  const auto directoryStart = static_cast<std::uint32_t>(out.size());
  for (const Entry& e : entries_) {
    Put32(out, kCentralHeaderSignature);
    Put16(out, kVersionMadeByUnix);
    PutSharedFields(out, e);
    Put16(out, 0);  // extra field
    Put16(out, 0);  // comment
    Put16(out, 0);  // disk
    Put16(out, 0);  // internal attributes
    // The Unix mode belongs in the upper half of the external attributes.
    Put32(out, kRegularFileMode << 16);
    Put32(out, e.offset);
    out += e.name;
  }
  const auto directorySize = static_cast<std::uint32_t>(out.size() - directoryStart);
  Put32(out, kEndSignature);
  Put16(out, 0);
  Put16(out, 0);
  // The count stands twice, for this disk and for the whole archive, which are the same here.
  Put16(out, static_cast<std::uint16_t>(entries_.size()));
  Put16(out, static_cast<std::uint16_t>(entries_.size()));
  Put32(out, directorySize);
  Put32(out, directoryStart);
  Put16(out, 0);
  entries_.clear();
  names_.clear();
  nameBytes_ = 0;
  return out;
}

}  // namespace kvizor::interchange
