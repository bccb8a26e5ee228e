#pragma once
// The generation run: the SummaryText, then the page of the selected system, then the PackedCode,
// with the picture files of the ProjectFolder kept in step.

#include <string>
#include <vector>

#include "document/fonts.h"
#include "document/generation_port.h"
#include "document/model.h"
#include "document/progress.h"
#include "document/result.h"

namespace kvizor {

struct GenerationOptions {
  ProgressFn progress;
  std::string date;  // dd.MM.yyyy for the page; empty takes today's (or SOURCE_DATE_EPOCH's)
  // When set, the picture files to delete are handed back here instead of deleted (SummaryWriteOptions).
  std::vector<std::string>* pictureRemovals = nullptr;
  // The page of a JScript system is not built: WriteProjectFiles writes it as it is made (StreamsPage).
  bool leavePageToStream = false;
};

// Every run starts from empty texts. Pictures are written into doc.ProjectFolder; with no folder the texts
// are built and no picture is written. A picture that cannot be written stops the run: the SummaryText
// built so far stays, the page and the packed code stay empty, and the failure comes back.
Status RunGeneration(const TestDocument& doc, const FontCatalog& fonts, ScriptTexts& texts,
                     const GenerationOptions& options = {});

// The generator as the file commands see it.
class PageGenerationPort : public GenerationPort {
 public:
  explicit PageGenerationPort(const FontCatalog& fonts) : fonts_(fonts) {}
  // Saves write the page of the JScript systems to its file as it is made and leave the PageScript empty:
  // for a program that shows no script window, so that a page of hundreds of megabytes is never held.
  void StreamPagesOnSave(bool on) { streamPages_ = on; }
  bool StreamsPage(const TestDocument& doc) const override;
  Status WritePage(const TestDocument& doc, const std::string& pathUtf8) override;
  Status RunGeneration(const TestDocument& doc, ScriptTexts& texts, const ProgressFn& progress) override;
  Status RunGenerationForSave(const TestDocument& doc, ScriptTexts& texts, const ProgressFn& progress,
                              std::vector<std::string>& removals) override;
  std::vector<std::string> BuildIndexPage(const TestDocument& doc, const std::string& folderUtf8) override;

 private:
  const FontCatalog& fonts_;
  bool streamPages_ = false;
};

}  // namespace kvizor
