/*
 * Builds the summary, the page script and the packed code of a document, in that order, because
 * the packer works on the finished summary lines. The free RunGeneration does the work; the port's
 * methods only fill a GenerationOptions and forward to it. A Status that holds something is a
 * failure, and std::nullopt means success.
 */
#include "generator/generation.h"

#include "document/packed_code.h"
#include "document/summary_text.h"
#include "generator/dynamic_page.h"
#include "generator/index_page.h"
#include "generator/page_date.h"
#include "generator/vbscript_page.h"

namespace kvizor {

Status RunGeneration(const TestDocument& doc, const FontCatalog& fonts, ScriptTexts& texts,
                     const GenerationOptions& options) {
  const ProgressFn& progress = options.progress;
  if (progress) progress(0, 100);
  // Cleared ahead of the first step that can fail, so an early return cannot leave the page or
  // packed code of an earlier run beside a new summary.
  texts.SummaryText.clear();
  texts.PageScript.clear();
  texts.PackedCode.clear();

  SummaryWriteOptions summaryOptions;
  summaryOptions.pictureFolder = doc.ProjectFolder;
  summaryOptions.progress = progress;
  summaryOptions.removals = options.pictureRemovals;
  if (Status failed = WriteSummaryText(doc, fonts, summaryOptions, texts.SummaryText)) return failed;

  switch (doc.Output.System) {
    case PageSystem::RBSystem1:
    case PageSystem::RBSystem2:
      // The VBScript writer is quick; the bar stays at 0 until the packer moves it.
      if (progress) progress(0, 100);
      texts.PageScript = WriteVbScriptPage(doc, fonts);
      break;
    case PageSystem::RBSystem3:
    case PageSystem::RBSystem4:
      texts.PageScript =
          WriteDynamicPage(doc, fonts, options.date.empty() ? PageDateText() : options.date, progress);
      break;
  }

  texts.PackedCode = PackSummaryText(JoinLines(texts.SummaryText), progress);
  return std::nullopt;
}

Status PageGenerationPort::RunGeneration(const TestDocument& doc, ScriptTexts& texts, const ProgressFn& progress) {
  GenerationOptions options;
  options.progress = progress;
  // The namespace has to be written out: inside the class the plain name finds the member
  // functions, which hide the free one.
  return kvizor::RunGeneration(doc, fonts_, texts, options);
}

Status PageGenerationPort::RunGenerationForSave(const TestDocument& doc, ScriptTexts& texts,
                                                const ProgressFn& progress, std::vector<std::string>& removals) {
  GenerationOptions options;
  options.progress = progress;
  // Points at the caller's own vector, so the list is there even when the run returns a failure.
  options.pictureRemovals = &removals;
  return kvizor::RunGeneration(doc, fonts_, texts, options);
}

std::vector<std::string> PageGenerationPort::BuildIndexPage(const TestDocument& doc, const std::string& folderUtf8) {
  return BuildIndexPageForFolder(doc, folderUtf8, fonts_);
}

}  // namespace kvizor
