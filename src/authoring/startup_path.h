#pragma once
// The one file the program may be started with.

#include <functional>
#include <string>
#include <vector>

namespace kvizor::authoring {

// The first argument after the program's name is the path (UTF-8). A path that reaches us still wrapped
// in double quotes (a desktop entry that quoted it twice) loses the pair; a lone quote is part of the
// name. No argument gives an empty path: nothing is opened.
std::string StartupPathOf(const std::vector<std::string>& argumentsAfterProgram);

// The folder the settings window's folder tree starts in when none is given: the one last used while it
// still exists, else the teacher's home folder; the working folder (often "/" for a program started from
// a desktop menu) only when neither exists.
std::string FirstFolder(const std::string& rememberedUtf8, const std::string& homeUtf8, const std::string& workingUtf8,
                        const std::function<bool(const std::string&)>& folderExists);

// What is remembered once a project is made or opened in `projectFolder`: the folder it stands in, where
// the teacher makes the next project beside it (not inside it).
std::string FolderToRemember(const std::string& projectFolderUtf8);

}  // namespace kvizor::authoring
