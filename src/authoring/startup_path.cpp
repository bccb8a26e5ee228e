/*
 * Works out the path the program is started with, the folder browsing begins in and the folder to
 * remember for the next project.
 */
#include "authoring/startup_path.h"

#include "authoring/settings_model.h"

namespace kvizor::authoring {

std::string StartupPathOf(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return {};
  const std::string& path = arguments.front();
  // The size check matters for a single quote character, which is both first and last.
  if (path.size() >= 2 && path.front() == '"' && path.back() == '"') return path.substr(1, path.size() - 2);
  return path;
}

std::string FirstFolder(const std::string& remembered, const std::string& home, const std::string& working,
                        const std::function<bool(const std::string&)>& folderExists) {
  // Empty candidates are skipped without asking folderExists; the working folder is returned
  // unchecked.
  for (const std::string* folder : {&remembered, &home})
    if (!folder->empty() && folderExists(*folder)) return *folder;
  return working;
}

std::string FolderToRemember(const std::string& projectFolder) { return ParentOf(projectFolder); }

}  // namespace kvizor::authoring
