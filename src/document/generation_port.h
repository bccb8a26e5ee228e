#pragma once
// What the file commands need from page generation. The document core knows nothing of pages: the
// generator library implements this, and the program wires the two together.

#include <string>
#include <vector>

#include "document/model.h"
#include "document/progress.h"
#include "document/result.h"

namespace kvizor {

class GenerationPort {
 public:
  virtual ~GenerationPort() = default;
  // Rebuilds the SummaryText, the PageScript and the PackedCode from scratch and keeps the picture files
  // of the ProjectFolder in step. A picture that cannot be written stops the run with that failure;
  // the texts built so far stay in `texts`.
  virtual Status RunGeneration(const TestDocument& doc, ScriptTexts& texts, const ProgressFn& progress) = 0;
  // The same for a save: the picture files the new version gives up are named in `removals` (file names in
  // "Images") instead of being deleted, and the save deletes them once its project file is in place. A
  // generator that has nothing to hand back deletes them itself.
  virtual Status RunGenerationForSave(const TestDocument& doc, ScriptTexts& texts, const ProgressFn& progress,
                                      std::vector<std::string>& removals) {
    (void)removals;
    return RunGeneration(doc, texts, progress);
  }
  // True when this generator writes the page of `doc` straight to its file as it is made (WritePage) and
  // leaves the PageScript empty: a page of hundreds of megabytes is then never held whole.
  virtual bool StreamsPage(const TestDocument& doc) const {
    (void)doc;
    return false;
  }
  // Writes the page of `doc` to `pathUtf8` (replaced atomically) as it is made.
  virtual Status WritePage(const TestDocument& doc, const std::string& pathUtf8) {
    (void)doc;
    return Status::Failure(pathUtf8 + ": this generator keeps the page in memory");
  }
  // The index page of a folder with test variants (its "*.htm" files, the page just written included).
  virtual std::vector<std::string> BuildIndexPage(const TestDocument& doc, const std::string& folderUtf8) = 0;
};

}  // namespace kvizor
