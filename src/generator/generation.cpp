/*
 * Turns a test document into its generated texts, either held in memory or streamed to a file.
 * Both port entry points fill a GenerationOptions and share the one free function, so a save
 * differs from a plain run only in its options. When the page is left out of a save, WritePage
 * makes it separately, passing it through a buffering sink into the file writer.
 */
#include "generator/generation.h"

#include "document/file_io.h"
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
  texts.SummaryText.clear();
  texts.PageScript.clear();
  texts.PackedCode.clear();

  SummaryWriteOptions summaryOptions;
  summaryOptions.pictureFolder = doc.ProjectFolder;
  summaryOptions.progress = progress;
  summaryOptions.removals = options.pictureRemovals;
  // A Status that holds a value is a failure, and nullopt is success. All three texts were cleared
  // above, so leaving here cannot expose a page from an earlier run.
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
      // PageScript stays empty here, yet the summary is still packed below.
      if (options.leavePageToStream) break;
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
  return kvizor::RunGeneration(doc, fonts_, texts, options);
}

Status PageGenerationPort::RunGenerationForSave(const TestDocument& doc, ScriptTexts& texts,
                                                const ProgressFn& progress, std::vector<std::string>& removals) {
  GenerationOptions options;
  options.progress = progress;
  options.pictureRemovals = &removals;
  options.leavePageToStream = StreamsPage(doc);
  return kvizor::RunGeneration(doc, fonts_, texts, options);
}

bool PageGenerationPort::StreamsPage(const TestDocument& doc) const {
  return streamPages_ && (doc.Output.System == PageSystem::RBSystem3 || doc.Output.System == PageSystem::RBSystem4);
}

namespace {

// Hands the page to the file in blocks: a page line of millions of characters arrives in chunks.
class FileSink : public PageSink {
 public:
  explicit FileSink(const ByteWriter& write) : write_(write) { buffer_.reserve(kBlock); }
  void Append(std::string_view bytes) override {
    if (!ok_) return;
    // With 65,000 bytes held, a piece of 1,000 would pass 65,536, so the buffer is written first
    // and the piece then starts a new block. A piece of 70,000 skips the buffer, and the flush
    // before it keeps the bytes in order.
    if (buffer_.size() + bytes.size() > kBlock) {
      Flush();
      if (bytes.size() >= kBlock) {
        ok_ = ok_ && write_(bytes);
        return;
      }
    }
    buffer_.append(bytes);
  }
  void EndLine() override { Append("\r\n"); }
  // Must be called after the last line: there is no flush on destruction, so the buffered tail
  // would be lost.
  bool Finish() {
    Flush();
    return ok_;
  }

 private:
  static constexpr std::size_t kBlock = 1 << 16;
  void Flush() {
    // After one failed write ok_ stays false, so later pieces are dropped and Finish reports the
    // failure.
    if (ok_ && !buffer_.empty()) ok_ = write_(buffer_);
    buffer_.clear();
  }
  const ByteWriter& write_;
  std::string buffer_;
  bool ok_ = true;
};

}  // namespace

Status PageGenerationPort::WritePage(const TestDocument& doc, const std::string& pathUtf8) {
  const std::string date = PageDateText();
  return WriteStreamAtomically(pathUtf8, [&](const ByteWriter& write) {
    FileSink sink(write);
    WriteDynamicPage(doc, fonts_, date, {}, sink);
    return sink.Finish();
  });
}

std::vector<std::string> PageGenerationPort::BuildIndexPage(const TestDocument& doc, const std::string& folderUtf8) {
  return BuildIndexPageForFolder(doc, folderUtf8, fonts_);
}

}  // namespace kvizor
