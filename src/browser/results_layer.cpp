/*
 * Gives the results script's text, its versioned path and the script element that points to it;
 * path and element are built once, on first use, and returned by reference.
 */
#include "browser/results_layer.h"

#include "browser/layer.h"

namespace kvizor::embedded {
std::string_view ResultsLayerSource();
}

namespace kvizor::browser {

std::string_view ResultsLayerSource() { return embedded::ResultsLayerSource(); }

const std::string& ResultsLayerPath() {
  static const std::string path = VersionedScriptPath("results", ResultsLayerSource());
  return path;
}

const std::string& ResultsReferenceElement() {
  static const std::string element = ScriptReferenceElement(ResultsLayerPath());
  return element;
}

}  // namespace kvizor::browser
