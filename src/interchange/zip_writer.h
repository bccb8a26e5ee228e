#pragma once
// A zip archive built in memory, for the packages the learning platforms take: stored or deflated
// entries, UTF-8 names flagged as such, "/" between folders. No ZIP64, no encryption, no comments.

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "document/result.h"

namespace kvizor::interchange {

// Without ZIP64 a count or an offset past these does not fit the format's fields; refusing it is
// better than writing an archive that every reader takes for damaged.
inline constexpr std::size_t kMaxZipEntries = 65535;
inline constexpr std::uint64_t kMaxZipBytes = 0xFFFFFFFFull;

enum class ZipMethod { Stored, Deflated };

// Whether a name may stand in an archive that is unpacked into a folder: relative, "/" between
// non-empty parts, no "." or ".." part, no "\" (a separator to some unpackers), no control characters,
// valid UTF-8. Nothing unpacked from such a name lands outside the folder.
bool IsSafeZipName(std::string_view nameUtf8);

class ZipWriter {
 public:
  // Every entry carries this local time (the zip format's own resolution of two seconds).
  explicit ZipWriter(std::time_t modified = std::time(nullptr));

  // Refuses an unsafe or repeated name, and an entry that would take the archive past its limits.
  Status Add(const std::string& nameUtf8, std::string_view bytes, ZipMethod method);
  // The whole archive: the entries, their directory and its end record. The writer is empty again after it,
  // so that an archive of a thousand pictures is not held twice.
  std::string Finish();
  std::size_t EntryCount() const { return entries_.size(); }

 private:
  struct Entry {
    std::string name;
    std::uint32_t crc = 0;
    std::uint32_t size = 0;
    std::uint32_t packedSize = 0;
    std::uint16_t method = 0;
    std::uint32_t offset = 0;
  };
  void PutSharedFields(std::string& out, const Entry& e) const;
  std::uint16_t dosTime_ = 0, dosDate_ = 0;
  std::vector<Entry> entries_;
  std::unordered_set<std::string> names_;  // a thousand pictures are checked for repeats without a scan each
  std::uint64_t nameBytes_ = 0;            // what the names take in the directory still to come
  std::string body_;  // the local headers and data written so far
};

}  // namespace kvizor::interchange
