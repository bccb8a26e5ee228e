/*
 * Makes a page's folder ready for a web server by writing the script files into a subfolder and
 * then rewriting the page and the index page beside it; the first failure ends the work and leaves
 * earlier writes in place.
 */
#include "authoring/web_server_folder.h"

#include <optional>

#include "document/file_io.h"
#include "document/file_names.h"

namespace kvizor::authoring {

Status PrepareFolderForWebServer(const std::string& pagePathUtf8, const browser::WebServerPageOptions& options) {
  const std::string folder = SplitPath(pagePathUtf8).first;
  const std::string scripts = JoinPath(folder, std::string(browser::kWebServerScriptsFolder));
  if (Status failed = MakeDirectory(scripts)) return failed;
  for (const browser::ScriptFile& script : browser::WebServerScripts(options)) {
    if (Status failed = WriteFileAtomically(JoinPath(scripts, script.name), script.body)) return failed;
  }
  for (const std::string& page : {pagePathUtf8, JoinPath(folder, kIndexPageName)}) {
    // Either page may be absent, which is not an error.
    if (!FileExists(page)) continue;
    Result<std::string> bytes = ReadWholeFile(page);
    if (!bytes) return bytes.error();
    const std::optional<std::string> prepared = browser::PageForWebServer(bytes.value(), options);
    // No prepared text means the page stays as it is on disk.
    if (!prepared) continue;
    if (Status failed = WriteFileAtomically(page, *prepared)) return failed;
  }
  return {};
}

}  // namespace kvizor::authoring
