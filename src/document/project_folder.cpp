#include "document/project_folder.h"

#include "document/cp1251.h"
#include "document/file_io.h"
#include "document/summary_text.h"

namespace kvizor {
namespace {

// The search for a free default name gives up here; a folder with this many Untitled folders is a
// folder nobody browses any more, and the last candidate is as good a proposal as any.
constexpr int kMaxDefaultNameNumber = 100000;

}  // namespace

std::string DefaultProjectName(const std::string& folderUtf8) {
  int n = 1;
  while (n < kMaxDefaultNameNumber &&
         DirectoryExists(JoinPath(folderUtf8, kDefaultNameStem + std::to_string(n))))
    ++n;
  return kDefaultNameStem + std::to_string(n);
}

bool FolderHasNoPage(const std::string& folderUtf8) {
  if (folderUtf8.empty()) return true;  // never the process's own working folder
  return ListHtmFiles(folderUtf8).empty();
}

NameProblem CheckProjectName(const std::string& nameCp1251, bool variants) {
  if (nameCp1251.empty()) return NameProblem::Empty;
  // "." and ".." name the folder itself and its parent, not a project folder of their own.
  if (nameCp1251 == "." || nameCp1251 == "..") return NameProblem::ForbiddenCharacter;
  for (unsigned char c : nameCp1251) {
    if (c == '/' || c == '\\' || c < 0x20 || c == 0x7F) return NameProblem::ForbiddenCharacter;
    if (c == 0x98) return NameProblem::NotInCodePage;  // the one byte Windows-1251 leaves without a character
  }
  if (variants && nameCp1251.find('.') != std::string::npos) return NameProblem::PointWithVariants;
  if (variants && nameCp1251[0] >= '0' && nameCp1251[0] <= '9') return NameProblem::DigitFirstWithVariants;
  return NameProblem::None;
}

NameProblem CheckTypedProjectName(const std::string& nameUtf8, bool variants) {
  auto name = Utf8ToCp1251(nameUtf8);
  if (!name) return NameProblem::NotInCodePage;
  return CheckProjectName(*name, variants);
}

std::string NameProblemMessage(NameProblem problem) {
  switch (problem) {
    case NameProblem::None: return {};
    case NameProblem::Empty: return Win("Извините, имя проекта не задано.");
    case NameProblem::ForbiddenCharacter:
      return Win("Извините, имя проекта не может быть \".\" или \"..\" и не может содержать знаки / и \\ "
                 "и управляющие символы.");
    case NameProblem::PointWithVariants:
      return Win("Извините, при включённых вариантах имя проекта не может содержать точку.");
    case NameProblem::DigitFirstWithVariants:
      return Win("Извините, при включённых вариантах имя проекта не может начинаться с цифры.");
    case NameProblem::NotInCodePage:
      return Win("Извините, имя проекта содержит буквы, которых нет в кириллической кодировке Windows.");
  }
  return {};
}

std::string CreateProjectFolder(const std::string& currentFolderUtf8, const std::string& nameCp1251) {
  std::string folder = currentFolderUtf8;
  const std::string candidate = JoinPath(currentFolderUtf8, Cp1251ToUtf8(nameCp1251));
  if (!MakeDirectory(candidate) && DirectoryExists(candidate)) folder = candidate;
  MakeDirectory(JoinPath(folder, kImagesFolderName));  // an existing one stays; a failure shows when a picture is saved
  return folder;
}

namespace {
// A background picture file larger than this is no picture the settings window wrote.
constexpr std::size_t kMaxBackgroundFile = 64u << 20;
}  // namespace

Result<std::string> ReadBackgroundPicture(const std::string& projectFolderUtf8) {
  auto project = FolderHandle::Open(projectFolderUtf8);
  if (!project) return project.error();
  auto images = project.value().Sub(kImagesFolderName, false);
  if (!images) return images.error();
  return images.value().ReadWholeFile(kBackgroundPictureName, kMaxBackgroundFile);
}

Status WriteBackgroundPicture(const std::string& projectFolderUtf8, std::string_view jpegBytes) {
  auto project = FolderHandle::Open(projectFolderUtf8);
  if (!project) return project.error();
  auto images = project.value().Sub(kImagesFolderName, true);
  if (!images) return images.error();
  return images.value().WriteFileAtomically(kBackgroundPictureName, jpegBytes);
}

Status CopyBackgroundPicture(const std::string& fromFolderUtf8, const std::string& toFolderUtf8) {
  auto project = FolderHandle::Open(fromFolderUtf8);
  if (!project) return std::nullopt;
  auto images = project.value().Sub(kImagesFolderName, false);
  if (!images || !images.value().HasFile(kBackgroundPictureName)) return std::nullopt;  // a link is no picture
  auto bytes = images.value().ReadWholeFile(kBackgroundPictureName, kMaxBackgroundFile);
  if (!bytes) return bytes.error();
  return WriteBackgroundPicture(toFolderUtf8, bytes.value());
}

Status WriteProjectFiles(const std::string& baseUtf8, const TestDocument& doc, ScriptTexts& texts,
                         GenerationPort& port) {
  const std::string base = SplitPath(baseUtf8).first.empty() ? JoinPath(doc.ProjectFolder, baseUtf8) : baseUtf8;
  if (port.StreamsPage(doc)) {
    if (Status s = port.WritePage(doc, base + kPageExtension)) return s;
  } else if (Status s = WriteLinesAtomically(base + kPageExtension, texts.PageScript)) {
    return s;
  }
  if (Status s = WriteFileAtomically(base + kProjectFileExtension, texts.PackedCode)) return s;
  if (!doc.CBVariant) return std::nullopt;
  const std::string folder = SplitPath(base).first;
  // Built after the page is on disk: the index lists the folder's pages, the one just written among them.
  std::vector<std::string> index = port.BuildIndexPage(doc, folder);
  if (Status s = WriteLinesAtomically(JoinPath(folder, kIndexPageName), index)) return s;
  texts.SummaryText.insert(texts.SummaryText.end(), index.begin(), index.end());
  return std::nullopt;
}

}  // namespace kvizor
