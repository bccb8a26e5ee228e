/*
 * Picks the charset for a page that declares none, by scanning its start for a declaration and
 * then its whole content for UTF-8, and appends a charset to a content type.
 */
#include "server/page_charset.h"

#include <algorithm>

#include "document/cp1251.h"
#include "document/text_util.h"

namespace kvizor::server {

bool DeclaresCharset(std::string_view pageStart) {
  const std::string_view head = pageStart.substr(0, kCharsetPrescanBytes);
  if (head.starts_with("\xEF\xBB\xBF") || head.starts_with("\xFE\xFF") || head.starts_with("\xFF\xFE")) return true;
  return ContainsNoCase(head, "charset");
}

std::optional<std::string_view> DefaultPageCharset(std::string_view page) {
  if (DeclaresCharset(page)) return std::nullopt;
  // A pure ASCII page gets windows-1251 too, which reads those bytes the same.
  return IsUtf8WithNonAscii(page) ? kPageCharsetUtf8 : kPageCharsetCp1251;
}

std::string WithCharset(std::string_view contentType, std::string_view charset) {
  if (contentType.empty() || ContainsNoCase(contentType, "charset")) return std::string(contentType);
  return std::string(contentType) + "; charset=" + std::string(charset);
}

}  // namespace kvizor::server
