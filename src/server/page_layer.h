#pragma once
// What a program that shows pages hands the server to put in front of them: the browser layer's element
// and file, and the results reporter's. A header of its own, so that whoever builds these needs nothing
// else of the server.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kvizor::server {

class ResultsJournal;

// Lets whoever shows pages add an element to page replies (the browser layer's script reference)
// and serve the one file it refers to, without the server knowing what either is.
struct PageLayer {
  std::function<bool(std::string_view userAgent)> wanted;
  // Where in a page the element goes, as an offset into pageStart (the page's first
  // kLayerSearchBytes), or nothing to send that page unchanged.
  std::function<std::optional<std::size_t>(std::string_view pageStart)> insertAt;
  std::string element;
  // A name answered from memory before the folder is looked at, so no file of the folder can stand
  // in its place; as requested without the leading "/", in lower case. Empty for none.
  std::string reservedName;
  std::string reservedBody;
  std::string reservedType;
  // The reserved file's name changes with its content, so it may be kept as long as a browser likes.
  std::string reservedCacheControl = "public, max-age=31536000, immutable";
};

// While the teacher keeps a journal, the pages that get the layer's element also get this one right
// after it (the results reporter), its file is served like the layer's, and the reporter's posts to
// kResultPath are taken into the journal.
struct ResultsCollection {
  std::shared_ptr<ResultsJournal> journal;
  std::string element;
  std::string reservedName;  // as PageLayer::reservedName
  std::string reservedBody;
  std::string reservedType;
  // The client's host name where the program already knows it (empty: not yet); called on a worker
  // thread, so it must not wait for a resolver.
  std::function<std::string(const std::string& address)> hostName;
};

}  // namespace kvizor::server
