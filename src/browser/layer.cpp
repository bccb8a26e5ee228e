#include "browser/layer.h"

namespace kvizor::embedded {
std::string_view Ie5LayerSource();
}

namespace kvizor::browser {

std::string_view LayerSource() { return embedded::Ie5LayerSource(); }

const std::string& LayerScriptElement() {
  static const std::string element = "<script>" + std::string(LayerSource()) + "</script>\r\n";
  return element;
}

std::string InjectLayer(std::string_view page) {
  // The pages write "<head>" alone on a line; the layer must run before any of the page's own scripts.
  std::size_t pos = 0;
  while (pos <= page.size()) {
    std::size_t end = page.find('\n', pos);
    std::size_t lineEnd = end == std::string_view::npos ? page.size() : end;
    std::string_view line = page.substr(pos, lineEnd - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line == "<head>" || line == "<HEAD>") {
      std::size_t insertAt = end == std::string_view::npos ? page.size() : end + 1;
      std::string out;
      out.reserve(page.size() + LayerScriptElement().size() + 2);
      out.append(page.substr(0, insertAt));
      if (end == std::string_view::npos) out.append("\r\n");
      out.append(LayerScriptElement());
      out.append(page.substr(insertAt));
      return out;
    }
    if (end == std::string_view::npos) break;
    pos = end + 1;
  }
  return std::string(page);
}

bool IsInternetExplorer(std::string_view userAgent) {
  return userAgent.find("MSIE") != std::string_view::npos ||
         userAgent.find("Trident") != std::string_view::npos;
}

}  // namespace kvizor::browser
