#pragma once
// The JavaScript layer that stands in for Internet Explorer 5 in today's browsers.
// It is added by whoever shows a page (the web server, the preview), never written into page files.

#include <string>
#include <string_view>

namespace kvizor::browser {

// The layer's source text (UTF-8/ASCII JavaScript).
std::string_view LayerSource();

// The complete element to insert into a page: "<script>" + source + "</script>" + CR LF.
const std::string& LayerScriptElement();

// Returns the page with the layer's element inserted directly after the page's "<head>" line
// (the line break that ends it included). A page without such a line is returned unchanged.
std::string InjectLayer(std::string_view page);

// True when a request's User-Agent belongs to Internet Explorer, which runs the pages as they are.
bool IsInternetExplorer(std::string_view userAgent);

}  // namespace kvizor::browser
