#pragma once
// The JavaScript layer that stands in for Internet Explorer 5 in today's browsers.
// It is added by whoever shows a page (the web server, the preview), never written into page files.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kvizor::browser {

// The layer's source text (UTF-8/ASCII JavaScript).
std::string_view LayerSource();

// The complete element to insert into a page: "<script>" + source + "</script>" + CR LF.
const std::string& LayerScriptElement();

// The name a server offers a script of the program under: "/.kvizor/" + stem + "-<eight hex digits>.js",
// the digits a hash of the source, so the name changes whenever a byte of the script does.
std::string VersionedScriptPath(std::string_view stem, std::string_view source);
// "<script src=" dq path dq "></script>" + CR LF.
std::string ScriptReferenceElement(const std::string& path);

// Where a server offers the layer: a name under a folder no project holds, with the layer's own
// version in it, so a browser may keep it for good and a changed layer is never taken from its cache.
// "/.kvizor/ie5-layer-<eight hex digits>.js".
const std::string& LayerPath();
// The short element a served page gets instead of the whole layer:
// "<script src=" dq LayerPath() dq "></script>" + CR LF.
const std::string& LayerReferenceElement();
inline constexpr std::string_view kLayerContentType = "text/javascript; charset=utf-8";

// Where the layer's element goes: directly after the page's "<head>" line (the line break that ends
// it included; at the page's end when that line is its last), or nothing for a page without such a line.
std::optional<std::size_t> LayerInsertOffset(std::string_view page);

// The page with `elements` inserted at `at` (a LayerInsertOffset), a line break added first when the
// "<head>" line is the page's last and has none.
std::string InsertElementsAt(std::string_view page, std::size_t at, std::string_view elements);

// Returns the page with the whole layer inserted at LayerInsertOffset (a line break added when the
// "<head>" line is the page's last and has none). A page without such a line is returned unchanged.
std::string InjectLayer(std::string_view page);

// A UTF-8 script in ASCII alone, every other character as its \u escape. A script file inherits the
// character set of the page that loads it unless its server names one, and a platform's or a school's server
// may name none: a Windows-1251 page would read the script's Cyrillic texts wrong.
std::string AsciiScript(std::string_view utf8);

// True when a request's User-Agent belongs to Internet Explorer, which runs the pages as they are.
bool IsInternetExplorer(std::string_view userAgent);

}  // namespace kvizor::browser
