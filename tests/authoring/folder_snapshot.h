#pragma once
// What a save left in a project folder, for the tests that compare a folder before and after a save.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "test_support.h"

namespace kvizor::testing_support {

// Every visible file under a folder, by relative path; nothing for a folder that is not there. Hidden
// entries are temporary files and keep folders.
inline std::map<std::string, std::string> Snapshot(const std::string& folder) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> files;
  if (!fs::exists(folder)) return files;
  for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
    if (it->path().filename().string()[0] == '.') {
      if (it->is_directory()) it.disable_recursion_pending();
      continue;
    }
    if (it->is_regular_file())
      files[fs::relative(it->path(), folder).string()] = ReadFile(it->path().string());
  }
  return files;
}

// The hidden entries under a folder (temporary files, keep folders and what is in them), by full path.
inline std::vector<std::string> HiddenEntries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
    if (e.path().filename().string()[0] == '.') names.push_back(e.path().string());
  return names;
}

}  // namespace kvizor::testing_support
