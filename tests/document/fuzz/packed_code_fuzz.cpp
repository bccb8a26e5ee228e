// libFuzzer target for the unpacker of project files: whatever the bytes, it gives a text or a failure
// and never crashes, and a text it gives packs and unpacks to itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "document/packed_code.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  auto text = kvizor::UnpackPackedCode(input);
  if (!text) return 0;
  auto again = kvizor::UnpackPackedCode(kvizor::PackSummaryText(text.value()));
  if (!again || again.value() != text.value()) std::abort();
  return 0;
}
