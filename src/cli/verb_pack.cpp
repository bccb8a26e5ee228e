// pack / unpack: the project file's packed code on raw bytes, in both directions.
#include <cstdio>
#include <string>

#include "document/file_io.h"
#include "document/packed_code.h"
#include "verbs.h"

namespace kvizor::cli {
namespace {

// Input beyond this size is refused rather than read into memory whole.
constexpr std::size_t kMaxInputBytes = std::size_t(1) << 30;

int WriteOutput(const std::string& path, const std::string& bytes) {
  if (Status written = WriteFileAtomically(path, bytes)) {
    std::fprintf(stderr, "kvizor-cli: %s\n", written->Describe().c_str());
    return kExitFailure;
  }
  return kExitOk;
}

}  // namespace

int RunPack(const Args& args) {
  if (args.size() != 2) return Usage("pack IN OUT");
  auto text = ReadWholeFile(args[0], kMaxInputBytes);
  if (!text) {
    std::fprintf(stderr, "kvizor-cli: %s\n", text.error().Describe().c_str());
    return kExitDamaged;
  }
  return WriteOutput(args[1], PackSummaryText(text.value()));
}

int RunUnpack(const Args& args) {
  if (args.size() != 2) return Usage("unpack IN OUT");
  auto packed = ReadWholeFile(args[0], kMaxInputBytes);
  if (!packed) {
    std::fprintf(stderr, "kvizor-cli: %s\n", packed.error().Describe().c_str());
    return kExitDamaged;
  }
  auto text = UnpackPackedCode(packed.value());
  if (!text) {
    // The failure's reason is the damaged-file message, already UTF-8 for the terminal.
    std::fprintf(stderr, "%s\n", text.error().reason.c_str());
    return kExitDamaged;
  }
  return WriteOutput(args[1], text.value());
}

}  // namespace kvizor::cli
