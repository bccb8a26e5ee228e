#pragma once
// Expected page lines written in the tests as UTF-8 text, one per line, turned into Windows-1251 lines.
// A leading line break is dropped; a "$" ends a line whose trailing spaces count.

#include <string>
#include <string_view>
#include <vector>

#include "document/cp1251.h"

namespace kvizor::testing_support {

inline std::vector<std::string> Lines(std::string_view utf8) {
  if (!utf8.empty() && utf8.front() == '\n') utf8.remove_prefix(1);
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < utf8.size()) {
    std::size_t end = utf8.find('\n', start);
    if (end == std::string_view::npos) end = utf8.size();
    std::string_view line = utf8.substr(start, end - start);
    if (!line.empty() && line.back() == '$') line.remove_suffix(1);
    out.push_back(Win(line));
    start = end + 1;
  }
  return out;
}

}  // namespace kvizor::testing_support
