#pragma once
// Pages for a school's own web server, which adds nothing to what it serves: the elements a classroom
// server would put in front of a page are written into the page itself, and the scripts they load stand
// beside the pages as files, referenced relatively so that a test's folder may sit anywhere under the
// server's root.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kvizor::browser {

// Without it a phone lays a page out 980 px wide and shrinks it to a stamp. Served pages get it with the
// layer, since both are for today's browsers.
inline constexpr std::string_view kViewportElement =
    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\r\n";

// The folder beside the pages that holds the scripts.
inline constexpr std::string_view kWebServerScriptsFolder = "kvizor-scripts";

struct WebServerPageOptions {
  // Where the results script sends a pupil's result (an absolute path such as "/.kvizor/result", or a
  // full http(s) URL); empty: the pages ask no name and send nothing.
  std::string journalUrl;
};

// True for what --journal-url may name: an absolute path or an http(s) URL, without white space, quotes
// or angle brackets (it goes into an attribute of the page as it stands).
bool IsJournalUrl(std::string_view url);

struct ScriptFile {
  std::string name;  // the file's name inside kWebServerScriptsFolder, its version in it
  std::string body;  // ASCII only, so that it reads the same whatever charset it is sent with
};
// The scripts the pages made with `options` load.
std::vector<ScriptFile> WebServerScripts(const WebServerPageOptions& options);

// True for a page that already carries these elements (what a server would add, it holds itself).
bool CarriesWebServerScripts(std::string_view page);

// The page with, directly after its "<head>" line, a charset declaration (when the page's beginning has
// none), the viewport of phones, the layer's element and, with a journal URL, the results script's.
// Nothing for a page without such a line or one that already carries them.
std::optional<std::string> PageForWebServer(std::string_view page, const WebServerPageOptions& options);

}  // namespace kvizor::browser
