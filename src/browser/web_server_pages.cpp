#include "browser/web_server_pages.h"

#include <algorithm>
#include <cctype>

#include "browser/layer.h"
#include "browser/results_layer.h"

namespace kvizor::browser {
namespace {

// Browsers look this far into a page for its own declaration before they guess; the pages are the
// generator's, always in Windows-1251.
constexpr std::size_t kCharsetPrescanBytes = 1024;
constexpr std::string_view kCharsetElement = "<meta charset=\"windows-1251\">\r\n";

bool MentionsCharset(std::string_view pageStart) {
  const std::string_view head = pageStart.substr(0, kCharsetPrescanBytes);
  constexpr std::string_view word = "charset";
  return std::search(head.begin(), head.end(), word.begin(), word.end(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) == b;
         }) != head.end();
}

std::string NameOf(const std::string& versionedPath) { return versionedPath.substr(versionedPath.rfind('/') + 1); }

std::string Relative(const std::string& versionedPath) {
  return std::string(kWebServerScriptsFolder) + "/" + NameOf(versionedPath);
}

}  // namespace

bool IsJournalUrl(std::string_view url) {
  const bool absolutePath = url.size() > 1 && url[0] == '/' && url[1] != '/';
  const bool full = url.starts_with("http://") || url.starts_with("https://");
  if (!absolutePath && !full) return false;
  return std::none_of(url.begin(), url.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u <= ' ' || u >= 0x7F || c == '"' || c == '\'' || c == '<' || c == '>' || c == '\\' || c == '`';
  });
}

std::vector<ScriptFile> WebServerScripts(const WebServerPageOptions& options) {
  std::vector<ScriptFile> files{{NameOf(LayerPath()), AsciiScript(LayerSource())}};
  if (!options.journalUrl.empty()) files.push_back({NameOf(ResultsLayerPath()), AsciiScript(ResultsLayerSource())});
  return files;
}

bool CarriesWebServerScripts(std::string_view page) {
  // Any version of the layer: a page made by an older release keeps the layer it was made with.
  return page.find("<script src=\"" + std::string(kWebServerScriptsFolder) + "/ie5-layer-") != std::string_view::npos;
}

std::optional<std::string> PageForWebServer(std::string_view page, const WebServerPageOptions& options) {
  const auto at = LayerInsertOffset(page);
  if (!at || CarriesWebServerScripts(page)) return std::nullopt;
  std::string elements;
  if (!MentionsCharset(page)) elements += kCharsetElement;
  elements += kViewportElement;
  elements += ScriptReferenceElement(Relative(LayerPath()));
  if (!options.journalUrl.empty()) {
    // The URL was checked by IsJournalUrl, so it needs no escaping inside the attribute.
    elements += "<script src=\"" + Relative(ResultsLayerPath()) + "\" data-result-url=\"" + options.journalUrl +
                "\"></script>\r\n";
  }
  return InsertElementsAt(page, *at, elements);
}

}  // namespace kvizor::browser
