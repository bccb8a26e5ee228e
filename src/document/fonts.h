#pragma once
// The font list of the format controls: five fixed names, then the fonts installed on the machine.
// Lines store an index into it; files store the name.

#include <optional>
#include <string>
#include <vector>

namespace kvizor {

constexpr int kFixedFontCount = 5;

class FontCatalog {
 public:
  // installed: family names (Windows-1251) in the order the system lists them.
  explicit FontCatalog(std::vector<std::string> installed = {});

  // "Arial", "Arial Unicode MS", "Times New Roman", "Comic Sans MS", "Symbol" for 0..4, then the installed
  // names. An index past the list gives "Arial", which every browser can stand in for.
  const std::string& FontNameOf(int index) const;

  // The index a stored name takes when a project is read: a fixed name keeps its fixed place whether or
  // not the machine has it; another name its place among the installed fonts; nothing when not installed.
  std::optional<int> IndexOfStoredName(const std::string& name) const;

  const std::vector<std::string>& Installed() const { return installed_; }
  // The whole list as the font control shows it.
  std::vector<std::string> AllNames() const;

 private:
  std::vector<std::string> installed_;
};

// The machine's fonts through fontconfig, read once; shared by the GUI and the command-line tool.
const FontCatalog& SystemFontCatalog();

// The fontconfig family list (Windows-1251 names; names the code page cannot hold are left out),
// sorted case-insensitively with duplicates removed so the order is the same from run to run.
std::vector<std::string> ListInstalledFontFamilies();

}  // namespace kvizor
