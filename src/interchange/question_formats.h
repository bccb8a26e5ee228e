#pragma once
// The question file formats, one entry each: what the command line calls it, what the dialogs show, the
// extension it is saved under, and its reader and writer. A new format is one more entry here; the
// command line, the dialogs and the guess from a file's name all read this table.

#include <span>
#include <string>
#include <string_view>

#include "document/model.h"
#include "document/result.h"
#include "interchange/question_import.h"

namespace kvizor::interchange {

struct QuestionFormat {
  Format format;
  const char* name;           // the command line's --format value
  const char* title;          // UTF-8, as the dialogs show it
  const char* extension;      // lower case with its dot; what an export without one gets
  bool extensionDecides;      // false where other formats share the extension (.txt): the content decides
  // True when the text (UTF-8, the file's start) can only be this format; nullptr: never sure from content.
  bool (*recognises)(std::string_view text);
  Result<ParsedQuestions> (*parse)(std::string_view bytes);  // the file's bytes as read
  Result<std::string> (*write)(const TestDocument& doc);     // nullptr when the format is not exported
};

// In the order the dialogs list them. The one entry that recognises nothing by content is what a file no
// other format claims is read as.
std::span<const QuestionFormat> QuestionFormats();
const QuestionFormat& FormatEntry(Format format);

Result<std::string> ExportQuestions(const TestDocument& doc, Format format);

}  // namespace kvizor::interchange
