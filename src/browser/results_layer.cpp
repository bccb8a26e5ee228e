#include "browser/results_layer.h"

#include <cstdint>
#include <cstdio>

namespace kvizor::embedded {
std::string_view ResultsLayerSource();
}

namespace kvizor::browser {

std::string_view ResultsLayerSource() { return embedded::ResultsLayerSource(); }

const std::string& ResultsLayerPath() {
  static const std::string path = [] {
    // FNV-1a of the source: a new program version with a changed script gets a new name.
    std::uint32_t h = 2166136261u;
    for (unsigned char c : ResultsLayerSource()) h = (h ^ c) * 16777619u;
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08x", h);
    return "/.kvizor/results-" + std::string(hex) + ".js";
  }();
  return path;
}

const std::string& ResultsReferenceElement() {
  static const std::string element = "<script src=\"" + ResultsLayerPath() + "\"></script>\r\n";
  return element;
}

}  // namespace kvizor::browser
