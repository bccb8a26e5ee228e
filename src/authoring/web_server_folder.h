#pragma once
// A save for a school's own web server: after the project's files are written, the pages this save made
// get the elements a classroom server would add, and the scripts they load are put beside them.

#include <string>

#include "browser/web_server_pages.h"
#include "document/result.h"

namespace kvizor::authoring {

// What the program's "для веб-сервера школы" makes: pages that send results where the shipped nginx
// configurations pass them on to kvizor-cli serve.
inline browser::WebServerPageOptions SchoolServerPages() { return {"/.kvizor/result"}; }

// The page at `pagePathUtf8` and the folder's index page, when there is one, carry the scripts; the
// scripts stand in the folder's kWebServerScriptsFolder. Each file is replaced atomically.
Status PrepareFolderForWebServer(const std::string& pagePathUtf8, const browser::WebServerPageOptions& options);

}  // namespace kvizor::authoring
