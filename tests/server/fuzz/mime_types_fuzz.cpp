// libFuzzer target for the reader of mime.types: whatever the file holds, it neither crashes nor yields
// a type that could break the reply header it goes into, and every name gets a type.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "server/mime_types.h"

using kvizor::server::MimeTypes;

namespace {

void CheckType(const MimeTypes& types, std::string_view name) {
  const std::string type = types.GetFileMIMEType(name);
  if (type.empty() || type.find_first_of("\r\n", 0) != std::string::npos) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const MimeTypes types = MimeTypes::FromMimeTypesText(input);
  for (std::string_view name : {"index.htm", "Images/FON.JPG", "noextension", ".", "a.", "..htm"})
    CheckType(types, name);
  // Names made of the file's own words, so that the lookups meet the extensions it lists.
  std::size_t start = 0;
  for (int words = 0; words < 64 && start < input.size(); ++words) {
    std::size_t end = input.find_first_of(" \t\r\n", start);
    if (end == std::string_view::npos) end = input.size();
    if (end > start) CheckType(types, "page." + std::string(input.substr(start, end - start)));
    start = end + 1;
  }
  return 0;
}
