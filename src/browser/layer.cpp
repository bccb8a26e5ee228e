/*
 * Supplies the script layer and works on pages as plain text: it builds the elements that load a
 * script, finds the place after the head line and splices text in there. LayerSource feeds both
 * the inline element and the hash in LayerPath, so the name and the content cannot drift apart.
 * InjectLayer joins the search and the insertion for the whole inline layer; other callers can use
 * the two steps with elements of their own.
 */
#include "browser/layer.h"

#include <cstdint>
#include <cstdio>

#include "document/cp1251.h"

namespace kvizor::embedded {
std::string_view Ie5LayerSource();
}

namespace kvizor::browser {

std::string_view LayerSource() { return embedded::Ie5LayerSource(); }

const std::string& LayerScriptElement() {
  // Built on the first call and kept for the life of the process, so the returned reference stays
  // valid.
  static const std::string element = "<script>" + std::string(LayerSource()) + "</script>\r\n";
  return element;
}

std::string VersionedScriptPath(std::string_view stem, std::string_view source) {
  // FNV-1a of the source: the name changes whenever a byte of the script does.
  std::uint32_t hash = 2166136261u;
  // The bytes are taken as unsigned char because a sign-extended byte from 0x80 up would change
  // the hash. The 32-bit product wraps by design; an empty source gives 811c9dc5.
  for (unsigned char c : source) hash = (hash ^ c) * 16777619u;
  char hex[9];
  std::snprintf(hex, sizeof hex, "%08x", hash);
  return "/.kvizor/" + std::string(stem) + "-" + hex + ".js";
}

std::string ScriptReferenceElement(const std::string& path) { return "<script src=\"" + path + "\"></script>\r\n"; }

const std::string& LayerPath() {
  static const std::string path = VersionedScriptPath("ie5-layer", LayerSource());
  return path;
}

const std::string& LayerReferenceElement() {
  static const std::string element = ScriptReferenceElement(LayerPath());
  return element;
}

std::optional<std::size_t> LayerInsertOffset(std::string_view page) {
  // The pages write "<head>" alone on a line; the layer must run before any of the page's own scripts.
  std::size_t pos = 0;
  // The bound includes page.size(): after a final line break the last round sees an empty line and
  // stops at the break below.
  while (pos <= page.size()) {
    std::size_t end = page.find('\n', pos);
    std::size_t lineEnd = end == std::string_view::npos ? page.size() : end;
    std::string_view line = page.substr(pos, lineEnd - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Only the bare tag matches, with no indent or attributes. For "<html>\r\n<head>\r\n<title>"
    // the result is 16, the offset of "<title>".
    if (line == "<head>" || line == "<HEAD>") return end == std::string_view::npos ? page.size() : end + 1;
    if (end == std::string_view::npos) break;
    pos = end + 1;
  }
  return std::nullopt;
}

std::string InsertElementsAt(std::string_view page, std::size_t at, std::string_view elements) {
  std::string out;
  out.reserve(page.size() + elements.size() + 2);
  out.append(page.substr(0, at));
  if (at == page.size() && (page.empty() || page.back() != '\n')) out.append("\r\n");
  out.append(elements);
  out.append(page.substr(at));
  return out;
}

std::string InjectLayer(std::string_view page) {
  const auto at = LayerInsertOffset(page);
  if (!at) return std::string(page);
  return InsertElementsAt(page, *at, LayerScriptElement());
}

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
    // The start is kept so that a failed decode resumes exactly one byte later, wherever it left
    // pos.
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

bool IsInternetExplorer(std::string_view userAgent) {
  // Internet Explorer 11 dropped "MSIE" from its User-Agent and is known by "Trident" alone.
  return userAgent.find("MSIE") != std::string_view::npos ||
         userAgent.find("Trident") != std::string_view::npos;
}

}  // namespace kvizor::browser
