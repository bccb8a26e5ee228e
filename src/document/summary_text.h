#pragma once
// The SummaryText: the line form of the whole test, the one form in which a test is stored. Its packed
// code is the project file; its pictures are JPEG files in the project's Images folder.

#include <string>
#include <vector>

#include "document/fonts.h"
#include "document/model.h"
#include "document/progress.h"
#include "document/result.h"

namespace kvizor {

inline constexpr const char* kSummaryFormatTag = "v1.8";
constexpr int kSummaryHeaderLines = 18;
constexpr int kSummaryLinesPerQuestion = 44;

// The stem of a slot's picture file: the name its position gives it plus the VariantSuffix.
std::string PictureStemOf(int line, int questionIndex, int slotIndex, const std::string& variantSuffix);
// The project name with variants on, else empty (Windows-1251).
std::string VariantSuffixOf(const TestDocument& doc);

// The UTF-8 path of a picture file "Images/<stem>.jpg" in a folder.
std::string PictureFilePath(const std::string& folder, const std::string& stemCp1251);
std::string BackgroundPicturePath(const std::string& folder);  // Images/fon.jpg

struct SummaryWriteOptions {
  // Where picture files are written and deleted; empty writes none (a test that was never saved).
  std::string pictureFolder;
  ProgressFn progress;
  // When set, the picture files that slots without a picture give up (file names in "Images") are added
  // here instead of being deleted: a save deletes them only once its new project file is in place.
  std::vector<std::string>* removals = nullptr;
};

// Builds the SummaryText of the committed questions and keeps the picture files in step with it: a slot
// with a picture has its file written, a slot without one has a file of its name deleted. A picture file
// that cannot be written ends the run with that failure; the lines built so far are in `lines`.
Status WriteSummaryText(const TestDocument& doc, const FontCatalog& fonts, const SummaryWriteOptions& options,
                        std::vector<std::string>& lines);

// After a save has put every picture file in place: the pictures without pixels name the files of their
// slots in `projectFolder` from now on (the files the save copied them to).
void RelocateUndecodedPictures(const TestDocument& doc, const std::string& projectFolderUtf8);

// The loader's messages (Windows-1251): the GUI shows each in a message box, the CLI prints it.
class LoadReporter {
 public:
  virtual ~LoadReporter() = default;
  virtual void Message(const std::string& textCp1251) = 0;
};

struct LoadOptions {
  ProgressFn progress;
  // What the pictures of the project may take in memory, files and decoded pixels together. Each file
  // counts once, however many slots name it; a picture past the budget keeps its slot and file undecoded.
  std::size_t pictureBudgetBytes = std::size_t(1) << 30;
};

// Refills `doc` from the project file at `path` (UTF-8). `doc` is reset first. A save that was cut off in
// the file's folder is rolled back before anything is read, with a message saying so. On a damaged file the
// document is reset again, the damaged-file message is reported, and the failure comes back (naming the
// file, and with the system's errno when it could not be read). The texts of the
// script window are emptied; the packed code read from the file and its SummaryText are left in `texts`.
// The document's ProjectFolder, NameProject and LoadedFromFile are set from the path.
Status LoadProjectFile(const std::string& path, TestDocument& doc, const FontCatalog& fonts, LoadReporter& reporter,
                     ScriptTexts* texts = nullptr, const LoadOptions& options = {});

// The same on bytes already read (the folder is where pictures are read from).
Status LoadSummaryText(const std::string& summary, const std::string& folder, TestDocument& doc,
                     const FontCatalog& fonts, LoadReporter& reporter, const LoadOptions& options = {});

// Joins lines with CR LF after each, the last one included.
std::string JoinLines(const std::vector<std::string>& lines);
// Splits at CR LF (a lone LF also ends a line); a final line break ends the last line.
std::vector<std::string> SplitLines(const std::string& text);

// Fixed loader messages (Windows-1251).
const std::string& DamagedFileMessage();        // "Извините, файл с данными испорчен."
const std::string& MissingPictureMessage();     // one of the picture files is missing
const std::string& MissingBackgroundMessage();  // the background picture file is missing
const std::string& UndecodedPictureMessage();   // pictures too large or damaged to show are kept as they are
std::string MissingFontMessage(const std::string& fontName);

}  // namespace kvizor
