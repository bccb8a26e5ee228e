#include "document/project_folder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "document/cp1251.h"
#include "document/file_io.h"
#include "document/summary_text.h"

namespace kvizor {
namespace {

// The search for a free default name gives up here; a folder with this many Untitled folders is a
// folder nobody browses any more, and the last candidate is as good a proposal as any.
constexpr int kMaxDefaultNameNumber = 100000;

Failure Errno(const std::string& path) { return ErrnoFailure(path); }

bool IsHidden(const std::string& name) { return !name.empty() && name[0] == '.'; }

// Names of the visible regular files of a folder, sorted. Hidden names are the temporary files of an
// atomic write and the keep folders of a SaveGuard; neither is part of the project.
std::vector<std::string> VisibleFilesIn(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return names;
  while (const dirent* e = ::readdir(dir)) {
    std::string name = e->d_name;
    if (IsHidden(name)) continue;
    if (FileExists(JoinPath(folder, name))) names.push_back(std::move(name));
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

void SyncFolder(const std::string& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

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

Status WriteProjectFiles(const std::string& baseUtf8, const TestDocument& doc, ScriptTexts& texts,
                         GenerationPort& port) {
  const std::string base = SplitPath(baseUtf8).first.empty() ? JoinPath(doc.ProjectFolder, baseUtf8) : baseUtf8;
  if (Status s = WriteFileAtomically(base + kPageExtension, JoinLines(texts.PageScript))) return s;
  if (Status s = WriteFileAtomically(base + kProjectFileExtension, texts.PackedCode)) return s;
  if (!doc.CBVariant) return std::nullopt;
  const std::string folder = SplitPath(base).first;
  // Built after the page is on disk: the index lists the folder's pages, the one just written among them.
  std::vector<std::string> index = port.BuildIndexPage(doc, folder);
  if (Status s = WriteFileAtomically(JoinPath(folder, kIndexPageName), JoinLines(index))) return s;
  texts.SummaryText.insert(texts.SummaryText.end(), index.begin(), index.end());
  return std::nullopt;
}

// ---------------------------------------------------------------------------------------------------------

Result<std::unique_ptr<SaveGuard>> SaveGuard::Begin(const std::string& imagesFolderUtf8,
                                                    const std::vector<std::string>& filesUtf8) {
  std::unique_ptr<SaveGuard> guard(new SaveGuard());
  guard->imagesFolder_ = imagesFolderUtf8;
  if (!imagesFolderUtf8.empty() && DirectoryExists(imagesFolderUtf8)) {
    guard->imagesExisted_ = true;
    guard->imagesBefore_ = VisibleFilesIn(imagesFolderUtf8);
    for (const std::string& name : guard->imagesBefore_)
      guard->entries_.push_back(Entry{JoinPath(imagesFolderUtf8, name), true, {}});
  }
  for (const std::string& path : filesUtf8) {
    if (std::any_of(guard->entries_.begin(), guard->entries_.end(), [&](const Entry& e) { return e.path == path; }))
      continue;
    guard->entries_.push_back(Entry{path, FileExists(path), {}});
  }
  for (Entry& e : guard->entries_) {
    if (!e.existed) continue;
    if (Status s = guard->KeepOldFile(e)) {
      guard->done_ = true;  // nothing was changed yet: only the keep folders go
      guard->DropKeepFolders();
      return *s;
    }
  }
  return guard;
}

Status SaveGuard::KeepOldFile(Entry& entry) {
  // Plain names rather than a structured binding: a lambda below captures the folder.
  const auto split = SplitPath(entry.path);
  const std::string& folder = split.first;
  const std::string& name = split.second;
  auto it = std::find_if(keepFolders_.begin(), keepFolders_.end(), [&](const auto& f) { return f.first == folder; });
  if (it == keepFolders_.end()) {
    std::string pattern = JoinPath(folder, std::string(kKeepFolderPrefix) + "XXXXXX");
    if (!::mkdtemp(pattern.data())) return Errno(folder);
    keepFolders_.emplace_back(folder, pattern);
    it = keepFolders_.end() - 1;
  }
  entry.keptAt = JoinPath(it->second, name);
  if (::link(entry.path.c_str(), entry.keptAt.c_str()) == 0) return std::nullopt;
  // FAT-formatted sticks, common in schools, have no hard links: keep a copy instead.
  auto bytes = ReadWholeFile(entry.path);
  if (!bytes) {
    entry.keptAt.clear();
    return bytes.error();
  }
  if (Status s = WriteFileAtomically(entry.keptAt, bytes.value())) {
    entry.keptAt.clear();
    return s;
  }
  return std::nullopt;
}

void SaveGuard::Keep() {
  if (done_) return;
  done_ = true;
  DropKeepFolders();
  // A save killed half-way leaves its keep folder behind. Once a later save has gone through, the folder
  // is consistent again and what those hold is of no use to anyone.
  std::vector<std::string> folders;
  if (!imagesFolder_.empty()) folders.push_back(imagesFolder_);
  for (const Entry& e : entries_) folders.push_back(SplitPath(e.path).first);
  std::sort(folders.begin(), folders.end());
  folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
  for (const std::string& folder : folders) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) continue;
    std::vector<std::string> stale;
    while (const dirent* e = ::readdir(dir))
      if (std::string_view(e->d_name).starts_with(kKeepFolderPrefix)) stale.push_back(JoinPath(folder, e->d_name));
    ::closedir(dir);
    for (const std::string& path : stale) {
      std::error_code ec;
      std::filesystem::remove_all(path, ec);
    }
  }
}

void SaveGuard::Restore() {
  if (done_) return;
  done_ = true;
  // Restoring must not stop at the first problem: every file that can be put back is put back.
  for (const Entry& e : entries_) {
    if (e.existed && !e.keptAt.empty())
      ::rename(e.keptAt.c_str(), e.path.c_str());
    else if (!e.existed)
      ::unlink(e.path.c_str());  // a folder standing at that name stays: unlink refuses folders
  }
  if (!imagesFolder_.empty() && DirectoryExists(imagesFolder_)) {
    for (const std::string& name : VisibleFilesIn(imagesFolder_))
      if (!std::binary_search(imagesBefore_.begin(), imagesBefore_.end(), name))
        ::unlink(JoinPath(imagesFolder_, name).c_str());
    if (!imagesExisted_) ::rmdir(imagesFolder_.c_str());
  }
  for (const auto& [folder, keep] : keepFolders_) SyncFolder(folder);
  DropKeepFolders();
}

void SaveGuard::DropKeepFolders() {
  for (const Entry& e : entries_)
    if (!e.keptAt.empty()) ::unlink(e.keptAt.c_str());  // after a restore these are gone already
  for (const auto& [folder, keep] : keepFolders_) ::rmdir(keep.c_str());
  keepFolders_.clear();
}

SaveGuard::~SaveGuard() { Restore(); }

}  // namespace kvizor
