#include "browser/scorm_reporter.h"

#include <cstdio>

#include "document/cp1251.h"

namespace kvizor::embedded {
std::string_view ScormReporterSource();
}

namespace kvizor::browser {

std::string_view ScormReporterSource() { return embedded::ScormReporterSource(); }

std::string AsciiScript(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  auto escape = [&](unsigned unit) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "\\u%04X", unit);
    out += buf;
  };
  for (std::size_t pos = 0; pos < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[pos]);
    if (b < 0x80) {
      out += utf8[pos++];
      continue;
    }
    const std::size_t at = pos;
    const auto cp = DecodeUtf8(utf8, pos);
    if (!cp) {
      escape(0xFFFD);  // not UTF-8: the program's own scripts never hold such a byte
      pos = at + 1;
    } else if (*cp >= 0x10000) {
      escape(0xD800 + ((*cp - 0x10000) >> 10));
      escape(0xDC00 + ((*cp - 0x10000) & 0x3FF));
    } else {
      escape(static_cast<unsigned>(*cp));
    }
  }
  return out;
}

}  // namespace kvizor::browser
