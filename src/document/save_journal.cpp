#include "document/save_journal.h"

#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <set>
#include <string_view>

#include "document/cp1251.h"
#include "document/file_names.h"

namespace kvizor {
namespace {

// The record of a save in progress; its presence in the journal folder is what makes a save unfinished.
constexpr const char* kJournalRecordName = "journal";
constexpr const char* kJournalTag = "kvizor save journal 1";
constexpr int kProjectFolderIndex = 0;
constexpr int kImagesFolderIndex = 1;
// A record larger than this is no record a save wrote.
constexpr std::size_t kMaxJournalRecord = 64u << 20;

bool IsHidden(const std::string& name) { return !name.empty() && name[0] == '.'; }

// Names go on the record's lines as they are, except for the two bytes the record itself gives a meaning.
std::string EncodeName(const std::string& name) {
  std::string out;
  for (char c : name) {
    if (c == '%' || c == '\n' || c == '\r') {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", static_cast<unsigned char>(c));
      out += buf;
    } else {
      out += c;
    }
  }
  return out;
}

std::optional<std::string> DecodeName(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    if (i + 2 >= text.size()) return std::nullopt;
    const std::string hex(text.substr(i + 1, 2));
    char* end = nullptr;
    const long value = std::strtol(hex.c_str(), &end, 16);
    if (*end != '\0') return std::nullopt;
    out += static_cast<char>(value);
    i += 2;
  }
  return out;
}

std::string RecordOf(const SaveGuard::Plan& plan) {
  std::string text = std::string(kJournalTag) + "\n";
  for (const std::string& folder : plan.folders) text += "folder " + EncodeName(folder) + "\n";
  text += std::string("images ") + (plan.imagesExisted ? "1" : "0") + "\n";
  for (const SaveGuard::Entry& e : plan.entries) {
    text += "keep " + std::to_string(e.folder) + " " + (e.existed ? e.keptAs : std::string("-")) + " " +
            EncodeName(e.name) + "\n";
  }
  text += "end\n";
  return text;
}

std::optional<SaveGuard::Plan> ParseRecord(std::string_view text) {
  SaveGuard::Plan plan;
  bool tagged = false, ended = false;
  while (!text.empty()) {
    const auto nl = text.find('\n');
    if (nl == std::string_view::npos) return std::nullopt;  // every line of a whole record ends
    const std::string_view line = text.substr(0, nl);
    text.remove_prefix(nl + 1);
    if (!tagged) {
      if (line != kJournalTag) return std::nullopt;
      tagged = true;
    } else if (line == "end") {
      ended = true;
      break;
    } else if (line.starts_with("folder ")) {
      auto path = DecodeName(line.substr(7));
      if (!path) return std::nullopt;
      plan.folders.push_back(*path);
    } else if (line == "images 0" || line == "images 1") {
      plan.imagesExisted = line.back() == '1';
    } else if (line.starts_with("keep ")) {
      std::string_view rest = line.substr(5);
      const auto s1 = rest.find(' ');
      if (s1 == std::string_view::npos) return std::nullopt;
      const auto s2 = rest.find(' ', s1 + 1);
      if (s2 == std::string_view::npos) return std::nullopt;
      SaveGuard::Entry e;
      const std::string folder(rest.substr(0, s1));
      char* end = nullptr;
      e.folder = static_cast<int>(std::strtol(folder.c_str(), &end, 10));
      if (folder.empty() || *end != '\0' || e.folder < 0 ||
          e.folder >= kImagesFolderIndex + 1 + static_cast<int>(plan.folders.size()))
        return std::nullopt;
      const std::string_view kept = rest.substr(s1 + 1, s2 - s1 - 1);
      e.existed = kept != "-";
      if (e.existed) e.keptAs = std::string(kept);
      auto name = DecodeName(rest.substr(s2 + 1));
      if (!name || name->empty()) return std::nullopt;
      e.name = *name;
      plan.entries.push_back(std::move(e));
    } else {
      return std::nullopt;
    }
  }
  if (!ended) return std::nullopt;
  return plan;
}

// The folders a plan names, opened afresh: index 0 the project folder, 1 its Images (when it is a folder
// of its own and not a link), then the further folders by path.
struct OpenFolders {
  const FolderHandle* project = nullptr;
  std::optional<FolderHandle> images;
  std::vector<std::optional<FolderHandle>> others;

  const FolderHandle* At(int index) const {
    if (index == kProjectFolderIndex) return project;
    if (index == kImagesFolderIndex) return images ? &*images : nullptr;
    const auto i = static_cast<std::size_t>(index - 2);
    return i < others.size() && others[i] ? &*others[i] : nullptr;
  }
};

OpenFolders OpenPlanFolders(const FolderHandle& project, const SaveGuard::Plan& plan) {
  OpenFolders f;
  f.project = &project;
  if (auto images = project.Sub(kImagesFolderName, false)) f.images = std::move(images.value());
  for (const std::string& path : plan.folders) {
    auto other = FolderHandle::Open(path);
    f.others.push_back(other ? std::optional<FolderHandle>(std::move(other.value())) : std::nullopt);
  }
  return f;
}

// Removes what cut-off saves leave behind in a folder: temporary files of atomic writes and keep
// folders other than the journal.
void RemoveLeftovers(const FolderHandle& folder) {
  for (const std::string& name : folder.Names()) {
    if (IsLeftoverTemporaryName(name) && folder.HasFile(name)) {
      folder.RemoveFileIfExists(name);
    } else if (name.starts_with(kKeepFolderPrefix) && name != kJournalFolderName && folder.HasFolder(name)) {
      folder.RemoveFolderWithFiles(name);
    }
  }
}

// Puts the folder back as the plan found it. Goes on past every problem, so that whatever can be put
// back is; the first problem comes back. Running it twice is harmless: a kill during a rollback is
// rolled back again next time.
Status RollBack(const FolderHandle& project, const FolderHandle& journal, const SaveGuard::Plan& plan) {
  Status first;
  auto note = [&](Status s) {
    if (s && !first) first = s;
  };
  OpenFolders folders = OpenPlanFolders(project, plan);
  for (const SaveGuard::Entry& e : plan.entries) {
    const FolderHandle* folder = folders.At(e.folder);
    if (!folder) {
      if (e.existed) note(Failure{e.name, "the folder of the file cannot be opened"});
      continue;
    }
    if (!e.existed) {
      // Only a file can have been made by the save; a folder standing at the name stays.
      if (!folder->HasFolder(e.name)) note(folder->RemoveFileIfExists(e.name));
      continue;
    }
    // A kept file that is gone was put back by a rollback that was itself cut off.
    if (!journal.HasFile(e.keptAs)) continue;
    note(journal.Rename(e.keptAs, *folder, e.name));
  }
  if (folders.images) {
    std::set<std::string> before;
    for (const SaveGuard::Entry& e : plan.entries)
      if (e.folder == kImagesFolderIndex && e.existed) before.insert(e.name);
    for (const std::string& name : folders.images->Names())
      if (!IsHidden(name) && folders.images->HasFile(name) && !before.count(name))
        note(folders.images->RemoveFileIfExists(name));
    note(folders.images->Sync());
    // A folder the save created goes again, with the temporary files a kill left in it.
    if (!plan.imagesExisted) {
      RemoveLeftovers(*folders.images);
      project.RemoveEmptyFolder(kImagesFolderName);
    }
  }
  for (const auto& other : folders.others)
    if (other) note(other->Sync());
  note(project.Sync());
  return first;
}


// Holds the folder's save lock: two programs saving or recovering one folder at once would undo each
// other's work. A file system without locks saves without one.
void LockForSave(const FolderHandle& folder) {
  while (sys::Flock(folder.fd(), LOCK_EX) != 0 && errno == EINTR) {
  }
}

// With the lock held: rolls back a recorded save, then clears the journal and every leftover.
// Returns the message line, empty when no save had been cut off.
std::string RecoverLocked(const FolderHandle& project) {
  std::string message;
  if (project.HasFolder(kJournalFolderName)) {
    if (auto journal = project.Sub(kJournalFolderName, false)) {
      auto record = journal.value().ReadWholeFile(kJournalRecordName, kMaxJournalRecord);
      std::optional<SaveGuard::Plan> plan = record ? ParseRecord(record.value()) : std::nullopt;
      if (plan) {
        if (Status failed = RollBack(project, journal.value(), *plan)) {
          // The journal stays, so that the next opening tries again what could not be done now.
          return Win("Извините, прошлое сохранение проекта было прервано, и вернуть его файлы не удалось (") +
                 Utf8ToCp1251Lossy(failed->Describe()) + ").";
        }
        message = RolledBackSaveMessage();
      }
    }
    project.RemoveFolderWithFiles(kJournalFolderName);
    project.Sync();
  }
  RemoveLeftovers(project);
  if (auto images = project.Sub(kImagesFolderName, false)) RemoveLeftovers(images.value());
  return message;
}

bool SameFolder(const FolderHandle& a, const FolderHandle& b) {
  struct stat sa {}, sb {};
  return ::fstat(a.fd(), &sa) == 0 && ::fstat(b.fd(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Keeps one old file in the journal under `keptAs`: a second name for it where the file system allows,
// else a copy that is on disk before the journal says it is there.
Status KeepOldFile(const FolderHandle& folder, const std::string& name, const FolderHandle& journal,
                   const std::string& keptAs) {
  if (!folder.Link(name, journal, keptAs)) return std::nullopt;
  auto bytes = folder.ReadWholeFile(name, std::size_t(1) << 31);
  if (!bytes) return bytes.error();
  return journal.WriteFileAtomically(keptAs, bytes.value());
}

}  // namespace

const std::string& RolledBackSaveMessage() {
  static const std::string m = Win(
      "Извините, прошлое сохранение проекта было прервано; файлы проекта возвращены к последнему полностью "
      "сохранённому варианту.");
  return m;
}

std::string RecoverInterruptedSave(const std::string& projectFolderUtf8) {
  auto project = FolderHandle::Open(projectFolderUtf8);
  if (!project) return {};
  LockForSave(project.value());
  return RecoverLocked(project.value());
}

Result<std::unique_ptr<SaveGuard>> SaveGuard::Begin(const std::string& projectFolderUtf8,
                                                    const std::vector<std::string>& filesUtf8) {
  std::unique_ptr<SaveGuard> guard(new SaveGuard());
  if (projectFolderUtf8.empty()) return guard;
  // A folder that is not there has nothing to keep; the writes will say why they fail.
  if (!DirectoryExists(projectFolderUtf8)) return guard;
  auto project = FolderHandle::Open(projectFolderUtf8);
  if (!project) return project.error();
  guard->project_ = std::move(project.value());
  const FolderHandle& folder = guard->project_;
  LockForSave(folder);
  guard->recoveryNote_ = RecoverLocked(folder);

  Plan& plan = guard->plan_;
  if (folder.HasFolder(kImagesFolderName)) {
    auto images = folder.Sub(kImagesFolderName, false);
    if (!images) return images.error();
    guard->images_ = std::move(images.value());
    plan.imagesExisted = true;
    for (const std::string& name : guard->images_.Names())
      if (!IsHidden(name) && guard->images_.HasFile(name)) plan.entries.push_back(Entry{kImagesFolderIndex, name, false, {}});
  } else if (folder.HasEntry(kImagesFolderName)) {
    // A link or something else where the pictures belong: no save may go there.
    return folder.Sub(kImagesFolderName, false).error();
  }
  for (const std::string& path : filesUtf8) {
    const auto [folderPath, fileName] = SplitPath(path);
    const std::string& name = fileName;
    auto opened = FolderHandle::Open(folderPath);
    if (!opened) continue;  // the save cannot write there either, and will say so
    int index = kProjectFolderIndex;
    if (!SameFolder(opened.value(), folder)) {
      index = -1;
      for (std::size_t i = 0; i < guard->others_.size(); ++i)
        if (SameFolder(opened.value(), guard->others_[i])) index = static_cast<int>(i) + 2;
      if (index < 0) {
        plan.folders.push_back(folderPath);
        guard->others_.push_back(std::move(opened.value()));
        index = static_cast<int>(guard->others_.size()) + 1;
      }
    }
    if (std::any_of(plan.entries.begin(), plan.entries.end(),
                    [&](const Entry& e) { return e.folder == index && e.name == name; }))
      continue;
    plan.entries.push_back(Entry{index, name, false, {}});
  }

  // Only now is anything written: the journal folder, the kept files, then the record.
  auto fail = [&](const Failure& f) -> Result<std::unique_ptr<SaveGuard>> {
    guard->journal_ = FolderHandle();
    folder.RemoveFolderWithFiles(kJournalFolderName);
    guard->plan_ = Plan();
    return f;
  };
  auto journal = folder.Sub(kJournalFolderName, true);
  if (!journal) return fail(journal.error());
  guard->journal_ = std::move(journal.value());
  for (std::size_t i = 0; i < plan.entries.size(); ++i) {
    Entry& e = plan.entries[i];
    const FolderHandle* at = e.folder == kProjectFolderIndex  ? &folder
                             : e.folder == kImagesFolderIndex ? &guard->images_
                                                              : &guard->others_[static_cast<std::size_t>(e.folder - 2)];
    e.existed = at->HasFile(e.name);
    if (!e.existed) continue;
    e.keptAs = std::to_string(i);
    if (Status s = KeepOldFile(*at, e.name, guard->journal_, e.keptAs)) return fail(*s);
  }
  if (Status s = guard->journal_.Sync()) return fail(*s);
  if (Status s = guard->journal_.WriteFileAtomically(kJournalRecordName, RecordOf(plan))) return fail(*s);
  guard->active_ = true;
  return guard;
}

Status SaveGuard::RemovePictures(const std::vector<std::string>& names) {
  if (names.empty() || !project_.valid()) return std::nullopt;
  auto images = project_.Sub(kImagesFolderName, false);
  if (!images) return std::nullopt;  // no folder, no pictures to delete
  // A deletion that fails leaves a stray file and nothing worse; the save goes on.
  for (const std::string& name : names) images.value().RemoveFileIfExists(name);
  return std::nullopt;
}

Status SaveGuard::Keep() {
  if (!active_) {
    project_ = FolderHandle();
    return std::nullopt;
  }
  // Deletions and renames of the new version reach the disk before the record goes: the record's removal
  // is what makes the new version the folder's.
  if (auto images = project_.Sub(kImagesFolderName, false))
    if (Status s = images.value().Sync()) return s;
  for (const FolderHandle& other : others_)
    if (Status s = other.Sync()) return s;
  if (Status s = project_.Sync()) return s;
  if (Status s = journal_.RemoveFileIfExists(kJournalRecordName)) return s;
  active_ = false;
  // Once the record is gone the new version stands; what follows only tidies up.
  DropJournal();
  return std::nullopt;
}

void SaveGuard::Restore() {
  if (!active_) {
    project_ = FolderHandle();
    return;
  }
  active_ = false;
  // A rollback that fails here is tried again by whatever opens the folder next: the journal stays.
  if (RollBack(project_, journal_, plan_)) {
    project_ = FolderHandle();
    return;
  }
  journal_.RemoveFileIfExists(kJournalRecordName);
  DropJournal();
}

void SaveGuard::DropJournal() {
  journal_.Sync();
  journal_ = FolderHandle();
  project_.RemoveFolderWithFiles(kJournalFolderName);
  project_.Sync();
  project_ = FolderHandle();  // the lock goes with it
}

SaveGuard::~SaveGuard() { Restore(); }

}  // namespace kvizor
