#pragma once
// The project folder: where a project's page, project file, index page and pictures live, how the folder
// comes into being, which names a project may take, and the save as one all-or-nothing change of the
// folder. Paths are UTF-8 and use "/"; project names are Windows-1251, as the document holds them.

#include <memory>
#include <string>
#include <vector>

#include "document/generation_port.h"
#include "document/file_names.h"
#include "document/model.h"
#include "document/result.h"

namespace kvizor {

inline constexpr char kPathSeparator = '/';
inline constexpr const char* kPageExtension = ".htm";
inline constexpr const char* kProjectFileExtension = ".qtx";
inline constexpr const char* kDefaultNameStem = "Untitled";

// "Untitled" followed by the smallest n >= 1 for which `folder` has no sub-folder of that name.
std::string DefaultProjectName(const std::string& folderUtf8);

// True when the folder holds no "*.htm" file; "index.htm" counts as a page. A folder that cannot be
// read holds none.
bool FolderHasNoPage(const std::string& folderUtf8);

enum class NameProblem {
  None,
  Empty,               // nothing to name the files by
  ForbiddenCharacter,  // "/", "\" or a control character: the name would leave the folder or break the file name
  PointWithVariants,   // with variants the name ends every picture stem, and the loader splits stems at "."
  NotInCodePage,       // the document and the pages hold names in Windows-1251
};

// Checks a name in Windows-1251 as the document would hold it.
NameProblem CheckProjectName(const std::string& nameCp1251, bool variants);
// Checks a name typed or chosen on screen (UTF-8).
NameProblem CheckTypedProjectName(const std::string& nameUtf8, bool variants);
// The message for a refused name (Windows-1251); empty for NameProblem::None.
std::string NameProblemMessage(NameProblem problem);

// Creates the folder named after the project in `currentFolder` (an existing one is used as it is) and its
// "Images" sub-folder. Returns the folder that becomes the project folder and the current folder: the new
// one, or `currentFolder` itself when the new one can be neither created nor entered. Nothing is reported.
std::string CreateProjectFolder(const std::string& currentFolderUtf8, const std::string& nameCp1251);

// Writes the PageScript to base + ".htm" (CR LF after every line), the PackedCode to base + ".qtx" (its bytes
// exactly) and, with variants, the index page to "index.htm" in base's folder, in this order. A base without
// folder part lies in the project folder. With variants the index page's lines are then appended to the
// SummaryText for display. Each file is replaced atomically; a failure stops the writing there, and the files
// written before it keep their new content: the file commands wrap every save in a SaveGuard, which puts
// them back.
Status WriteProjectFiles(const std::string& baseUtf8, const TestDocument& doc, ScriptTexts& texts,
                         GenerationPort& port);

// Keeps what a save may change so that a save that fails half-way can give the folder back as it was: every
// file of the project's "Images" folder (the generation run replaces and deletes pictures) and each named
// file. The old files are kept as hard links in a hidden folder beside them, so keeping them costs neither
// time nor disk space; where the file system has no hard links they are copied. Restoring renames them back
// and deletes the files the save created.
class SaveGuard {
 public:
  // Fails when the old files cannot be kept; the save must not start then. A folder that does not exist
  // has nothing to keep.
  static Result<std::unique_ptr<SaveGuard>> Begin(const std::string& imagesFolderUtf8,
                                                  const std::vector<std::string>& filesUtf8);
  SaveGuard(const SaveGuard&) = delete;
  SaveGuard& operator=(const SaveGuard&) = delete;
  ~SaveGuard();  // neither kept nor restored: restores, since the save did not finish

  void Keep();     // the save succeeded: the old files are dropped
  void Restore();  // the save failed: the folder goes back to what Begin found

  struct Entry {
    std::string path;
    bool existed = false;
    std::string keptAt;  // where the old file waits; empty when it did not exist
  };

 private:
  SaveGuard() = default;
  Status KeepOldFile(Entry& entry);
  void DropKeepFolders();

  std::string imagesFolder_;
  bool imagesExisted_ = false;
  std::vector<std::string> imagesBefore_;  // sorted names of the pictures Begin found
  std::vector<Entry> entries_;
  std::vector<std::pair<std::string, std::string>> keepFolders_;  // {folder, its hidden keep folder}
  bool done_ = false;
};

// The hidden folders a SaveGuard keeps old files in start with this; nothing else in a project does.
inline constexpr const char* kKeepFolderPrefix = ".kvizor-undo-";

}  // namespace kvizor
