#pragma once
// The scripts a classroom server puts in front of the pages, wired the same way by every program that
// serves (the command line and the program's server tab). Header only: the browser library itself stays
// free of the server.

#include <string>
#include <string_view>

#include "browser/layer.h"
#include "browser/results_layer.h"
#include "browser/web_server_pages.h"
#include "server/page_layer.h"

namespace kvizor::browser {

// Pages get the phones' viewport and a short reference to the IE5 layer, which the server answers under its reserved name; browsers
// that are Internet Explorer run the pages as they are.
inline server::PageLayer ServedPageLayer() {
  server::PageLayer layer;
  layer.wanted = [](std::string_view userAgent) { return !IsInternetExplorer(userAgent); };
  // A page made for a school's web server has all of it already.
  layer.insertAt = [](std::string_view pageStart) -> std::optional<std::size_t> {
    if (CarriesWebServerScripts(pageStart)) return std::nullopt;
    return LayerInsertOffset(pageStart);
  };
  layer.element = std::string(kViewportElement) + LayerReferenceElement();
  layer.reservedName = LayerPath().substr(1);
  layer.reservedBody = std::string(LayerSource());
  layer.reservedType = std::string(kLayerContentType);
  return layer;
}

// The results reporter's element and file; the caller adds the journal and the host-name look-up.
inline server::ResultsCollection ServedResultsScript() {
  server::ResultsCollection results;
  results.element = ResultsReferenceElement();
  results.reservedName = ResultsLayerPath().substr(1);
  results.reservedBody = std::string(ResultsLayerSource());
  results.reservedType = std::string(kLayerContentType);
  return results;
}

}  // namespace kvizor::browser
