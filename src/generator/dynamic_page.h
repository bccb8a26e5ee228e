#pragma once
// The dynamic test page of the two JScript systems: one HTML page whose script shows one question at a
// time, draws and shuffles, runs a clock and ends with the count of right answers and the grade.

#include <string>
#include <string_view>
#include <vector>

#include "document/fonts.h"
#include "document/model.h"
#include "document/progress.h"

namespace kvizor {

// The page as Windows-1251 lines, for doc.Output.System RBSystem4 (every user text as character
// references) or RBSystem3 (user texts as typed). Questions 1..VoprMax are written; dateText is the
// creation date for the comment line (PageDateText). progress gets 5 before the page, 15 after the
// first variables, then 100 and 0 at the end, all of 100.
std::vector<std::string> WriteDynamicPage(const TestDocument& doc, const FontCatalog& fonts,
                                          const std::string& dateText, const ProgressFn& progress = {});

// Where a page goes as it is made, piece by piece: the bytes of each line, then the line's end.
class PageSink {
 public:
  virtual ~PageSink() = default;
  virtual void Append(std::string_view bytes) = 0;
  virtual void EndLine() = 0;
};

// The same page handed to `sink` as it is made, the bytes of `WriteDynamicPage`'s lines each followed by
// an EndLine: a line of millions of characters is never held whole.
void WriteDynamicPage(const TestDocument& doc, const FontCatalog& fonts, const std::string& dateText,
                      const ProgressFn& progress, PageSink& sink);

}  // namespace kvizor
