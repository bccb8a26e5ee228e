#include "server/mime_types.h"

#include <fstream>
#include <sstream>

#include "document/text_util.h"

namespace kvizor::server {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

}  // namespace

MimeTypes::MimeTypes(std::unordered_map<std::string, std::string> byExtension) {
  for (auto& [ext, type] : byExtension) byExtension_[LowerAscii(ext)] = std::move(type);
}

MimeTypes MimeTypes::FromMimeTypesText(std::string_view text) {
  std::unordered_map<std::string, std::string> map;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    if (std::size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    std::size_t i = 0;
    auto word = [&]() -> std::string_view {
      while (i < line.size() && IsBlank(line[i])) ++i;
      std::size_t b = i;
      while (i < line.size() && !IsBlank(line[i])) ++i;
      return line.substr(b, i - b);
    };
    std::string_view type = word();
    if (type.empty()) continue;
    for (std::string_view ext = word(); !ext.empty(); ext = word()) {
      // The first line naming an extension wins, as in every reader of this file.
      map.emplace("." + LowerAscii(ext), std::string(type));
    }
  }
  return MimeTypes(std::move(map));
}

const MimeTypes& MimeTypes::System() {
  static const MimeTypes types = [] {
    std::ifstream in(kSystemMimeTypesFile, std::ios::binary);
    // A machine without the table still serves the test pages and their pictures as what they are;
    // the types are those the table itself gives them.
    if (!in) return FromMimeTypesText(kFallbackMimeTypesText);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return FromMimeTypesText(buffer.str());
  }();
  return types;
}

std::string MimeTypes::GetFileMIMEType(std::string_view requestedFile) const {
  const std::size_t dot = requestedFile.rfind('.');
  if (dot == std::string_view::npos) return std::string(kUnknownContentType);
  auto it = byExtension_.find(LowerAscii(requestedFile.substr(dot)));
  if (it == byExtension_.end()) return std::string(kUnknownContentType);
  return it->second;
}

}  // namespace kvizor::server
