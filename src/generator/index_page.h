#pragma once
// The title page "index.htm" of a project with variants: the index title and one link per test page of the
// project folder, in the look of question 1.

#include <string>
#include <vector>

#include "document/fonts.h"
#include "document/model.h"

namespace kvizor {

// The page as Windows-1251 lines, from the UTF-8 names of the folder's "*.htm" files in any order. The names
// are sorted here (see SortPageNamesForIndex); a name that is exactly "index.htm" gets no link.
// A name that Windows-1251 can hold is written as it is, converted to that code page. A name with a character
// the code page lacks is linked by its UTF-8 bytes percent-encoded (every byte but A-Z a-z 0-9 - . _ ~) and
// shown with each lacking character as a decimal character reference; bytes that are not UTF-8 at all
// show as U+FFFD.
std::vector<std::string> BuildIndexPage(const TestDocument& doc, const std::vector<std::string>& htmFileNamesUtf8,
                                        const FontCatalog& fonts);
// The same with the machine's font list, for fonts chosen past the five fixed ones.
std::vector<std::string> BuildIndexPage(const TestDocument& doc, const std::vector<std::string>& htmFileNamesUtf8);

// Lists the folder's "*.htm" files and builds the page from them; the page just written is among them.
std::vector<std::string> BuildIndexPageForFolder(const TestDocument& doc, const std::string& folderUtf8,
                                                 const FontCatalog& fonts);
std::vector<std::string> BuildIndexPageForFolder(const TestDocument& doc, const std::string& folderUtf8);

// Orders UTF-8 names without regard to case: code point by code point after lower-casing the Latin, Latin-1,
// Latin Extended-A, Greek and Cyrillic capitals (Kazakh letters included). Names equal under that rule keep a
// fixed order, by their bytes, so that capitals come first.
void SortPageNamesForIndex(std::vector<std::string>& namesUtf8);

// The link's target and visible text for one UTF-8 file name (Windows-1251), as described above.
struct IndexLink {
  std::string href;
  std::string text;
};
IndexLink IndexLinkOf(const std::string& nameUtf8);

}  // namespace kvizor
