#pragma once
// The project folder: where a project's page, project file, index page and pictures live, how the folder
// comes into being, which names a project may take, and the save as one all-or-nothing change of the
// folder. Paths are UTF-8 and use "/"; project names are Windows-1251, as the document holds them.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "document/generation_port.h"
#include "document/file_names.h"
#include "document/model.h"
#include "document/result.h"
#include "document/save_journal.h"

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
  // With variants the name follows the picture name, which ends in digits: "0Test" and "Test" would give
  // slot 1 of one and slot 10 of the other the same picture file.
  DigitFirstWithVariants,
};

// Checks a name in Windows-1251 as the document would hold it.
// The problems that only variants bring (PointWithVariants, DigitFirstWithVariants) come with `variants` on.
NameProblem CheckProjectName(const std::string& nameCp1251, bool variants);
// Checks a name typed or chosen on screen (UTF-8).
NameProblem CheckTypedProjectName(const std::string& nameUtf8, bool variants);
// The message for a refused name (Windows-1251); empty for NameProblem::None.
std::string NameProblemMessage(NameProblem problem);

// Creates the folder named after the project in `currentFolder` (an existing one is used as it is) and its
// "Images" sub-folder. Returns the folder that becomes the project folder and the current folder: the new
// one, or `currentFolder` itself when the new one can be neither created nor entered. Nothing is reported.
std::string CreateProjectFolder(const std::string& currentFolderUtf8, const std::string& nameCp1251);

// The background picture "Images/fon.jpg" of a project folder, reached through the folder's own
// descriptors: a link at "Images" or at "fon.jpg" is no picture, and nothing is written through one.
Result<std::string> ReadBackgroundPicture(const std::string& projectFolderUtf8);
Status WriteBackgroundPicture(const std::string& projectFolderUtf8, std::string_view jpegBytes);
// Copies the background picture from one project folder to another; none to copy is no failure.
Status CopyBackgroundPicture(const std::string& fromFolderUtf8, const std::string& toFolderUtf8);

// Writes the PageScript to base + ".htm" (CR LF after every line; or the page as the port makes it, for a
// port that streams the page), the PackedCode to base + ".qtx" (its bytes
// exactly) and, with variants, the index page to "index.htm" in base's folder, in this order. A base without
// folder part lies in the project folder. With variants the index page's lines are then appended to the
// SummaryText for display. Each file is replaced atomically; a failure stops the writing there, and the files
// written before it keep their new content: the file commands wrap every save in a SaveGuard, which puts
// them back.
Status WriteProjectFiles(const std::string& baseUtf8, const TestDocument& doc, ScriptTexts& texts,
                         GenerationPort& port);

}  // namespace kvizor
