#include "document/save_journal.h"

#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <set>
#include <string_view>
#include <thread>

#include "document/cp1251.h"
#include "document/file_names.h"
#include "document/project_folder.h"

namespace kvizor {
namespace {

// The record of a save in progress; its presence in the journal folder is what makes a save unfinished.
constexpr const char* kJournalRecordName = "journal";
constexpr const char* kJournalTag = "kvizor save journal 2";
constexpr int kProjectFolderIndex = 0;
constexpr int kImagesFolderIndex = 1;
// A record larger than this is no record a save wrote.
constexpr std::size_t kMaxJournalRecord = 64u << 20;
// Set-aside journals are numbered; past this many the folder is left as it is and the save refused.
constexpr int kMaxSetAsideJournals = 1000;

std::chrono::milliseconds lockWait = std::chrono::seconds(10);

bool IsHidden(const std::string& name) { return !name.empty() && name[0] == '.'; }

// Names go on the record's lines as they are, except for the bytes the record itself gives a meaning.
std::string EncodeName(const std::string& name) {
  std::string out;
  for (char c : name) {
    if (c == '%' || c == '\n' || c == '\r' || c == ' ') {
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
    if (hex.size() != 2 || !std::isxdigit(static_cast<unsigned char>(hex[0])) ||
        !std::isxdigit(static_cast<unsigned char>(hex[1])))
      return std::nullopt;
    out += static_cast<char>(std::strtol(hex.c_str(), nullptr, 16));
    i += 2;
  }
  return out;
}

// A record may name nothing but a file directly in its folder: no separator of any system, no step up,
// no byte that ends a name early.
bool IsPlainName(const std::string& name) {
  static const std::string kNeverInAName("/\\\0", 3);
  return !name.empty() && name != "." && name != ".." && name.find_first_of(kNeverInAName) == std::string::npos;
}

bool AllDigits(std::string_view text, std::size_t maxDigits) {
  return !text.empty() && text.size() <= maxDigits &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string DigestText(const FileDigest& d) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%llu %016llx", static_cast<unsigned long long>(d.size),
                static_cast<unsigned long long>(d.hash));
  return buf;
}

std::optional<FileDigest> ParseDigest(std::string_view size, std::string_view hash) {
  if (!AllDigits(size, 19) || hash.size() != 16 ||
      !std::all_of(hash.begin(), hash.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }))
    return std::nullopt;
  FileDigest d;
  d.size = std::strtoull(std::string(size).c_str(), nullptr, 10);
  d.hash = std::strtoull(std::string(hash).c_str(), nullptr, 16);
  return d;
}

// The fields of a line separated by single spaces; the last field takes the rest.
std::vector<std::string_view> Fields(std::string_view line, std::size_t count) {
  std::vector<std::string_view> fields;
  while (fields.size() + 1 < count) {
    const auto space = line.find(' ');
    if (space == std::string_view::npos) return {};
    fields.push_back(line.substr(0, space));
    line.remove_prefix(space + 1);
  }
  fields.push_back(line);
  return fields;
}

std::string MadeLine(const SaveGuard::Made& m) {
  return "made " + std::to_string(m.folder) + " " + DigestText(m.digest) + " " + EncodeName(m.name) + "\n";
}

// Only the project folder and its Images go on the record: a record names nothing outside its folder.
std::string RecordOf(const SaveGuard::Plan& plan) {
  std::string text = std::string(kJournalTag) + "\n";
  text += "project " + EncodeName(plan.project) + "\n";
  text += std::string("images ") + (plan.imagesExisted ? "1" : "0") + "\n";
  for (const SaveGuard::Entry& e : plan.entries) {
    if (e.folder > kImagesFolderIndex) continue;
    text += "keep " + std::to_string(e.folder) + " " + (e.existed ? e.keptAs : std::string("-")) + " " +
            DigestText(e.existed ? e.old : FileDigest{}) + " " + EncodeName(e.name) + "\n";
  }
  text += "end\n";
  return text;
}

// The file names a save of `project` writes in its folder.
bool IsProjectFileName(const std::string& project, const std::string& name) {
  return name == kIndexPageName || name == project + kPageExtension || name == project + kProjectFileExtension;
}

// Reads a record as a save writes it; anything else (another format, a name that is not plain, a folder
// other than the project's and its Images) makes the whole record damaged.
std::optional<SaveGuard::Plan> ParseRecord(std::string_view text) {
  SaveGuard::Plan plan;
  bool tagged = false, named = false, ended = false;
  std::set<std::string> keptNames;
  while (!text.empty()) {
    const auto nl = text.find('\n');
    // After "end" the save appends a line for each file before it puts it in place; a line cut off by a
    // kill or a power loss belongs to a file that was never put in place.
    if (nl == std::string_view::npos) {
      if (ended) break;
      return std::nullopt;
    }
    const std::string_view line = text.substr(0, nl);
    text.remove_prefix(nl + 1);
    if (!tagged) {
      if (line != kJournalTag) return std::nullopt;
      tagged = true;
    } else if (ended) {
      const auto f = Fields(line, 5);
      if (f.size() != 5 || f[0] != "made" || (f[1] != "0" && f[1] != "1")) return std::nullopt;
      auto digest = ParseDigest(f[2], f[3]);
      auto name = DecodeName(f[4]);
      if (!digest || !name || !IsPlainName(*name)) return std::nullopt;
      plan.made.push_back(SaveGuard::Made{f[1] == "1" ? kImagesFolderIndex : kProjectFolderIndex, *name, *digest});
    } else if (line == "end") {
      ended = true;
    } else if (!named && line.starts_with("project ")) {
      auto name = DecodeName(line.substr(8));
      if (!name || !IsPlainName(*name)) return std::nullopt;
      plan.project = *name;
      named = true;
    } else if (line == "images 0" || line == "images 1") {
      plan.imagesExisted = line.back() == '1';
    } else {
      const auto f = Fields(line, 6);
      if (f.size() != 6 || f[0] != "keep" || (f[1] != "0" && f[1] != "1")) return std::nullopt;
      SaveGuard::Entry e;
      e.folder = f[1] == "1" ? kImagesFolderIndex : kProjectFolderIndex;
      e.existed = f[2] != "-";
      if (e.existed) {
        if (!AllDigits(f[2], 9) || !keptNames.insert(std::string(f[2])).second) return std::nullopt;
        e.keptAs = std::string(f[2]);
      }
      auto digest = ParseDigest(f[3], f[4]);
      auto name = DecodeName(f[5]);
      if (!digest || !name || !IsPlainName(*name)) return std::nullopt;
      e.old = *digest;
      e.name = *name;
      plan.entries.push_back(std::move(e));
    }
  }
  if (!ended || !named) return std::nullopt;
  // The files of the project folder a save keeps are the ones it writes under its name.
  for (const SaveGuard::Entry& e : plan.entries)
    if (e.folder == kProjectFolderIndex && !IsProjectFileName(plan.project, e.name)) return std::nullopt;
  for (const SaveGuard::Made& m : plan.made)
    if (m.folder == kProjectFolderIndex && !IsProjectFileName(plan.project, m.name)) return std::nullopt;
  return plan;
}

// The folders a plan names: index 0 the project folder, 1 its Images (when it is a folder of its own and
// not a link), then the further folders a save in this process opened (never any named by a record).
struct OpenFolders {
  const FolderHandle* project = nullptr;
  std::optional<FolderHandle> images;
  const std::vector<FolderHandle>* others = nullptr;
  bool imagesUnreadable = false;  // a folder stands there but could not be opened

  const FolderHandle* At(int index) const {
    if (index == kProjectFolderIndex) return project;
    if (index == kImagesFolderIndex) return images ? &*images : nullptr;
    const auto i = static_cast<std::size_t>(index - 2);
    return others && i < others->size() ? &(*others)[i] : nullptr;
  }
};

OpenFolders OpenPlanFolders(const FolderHandle& project, const std::vector<FolderHandle>* others) {
  OpenFolders f;
  f.project = &project;
  if (auto images = project.Sub(kImagesFolderName, false)) {
    f.images = std::move(images.value());
  } else {
    f.imagesUnreadable = project.HasFolder(kImagesFolderName);
  }
  f.others = others;
  return f;
}

// Removes what cut-off saves leave behind in a folder: temporary files of atomic writes and keep
// folders other than the journal. A journal that was set aside stays for the teacher to look at.
void RemoveLeftovers(const FolderHandle& folder) {
  for (const std::string& name : folder.Names()) {
    if (IsLeftoverTemporaryName(name) && folder.HasFile(name)) {
      folder.RemoveFileIfExists(name);
    } else if (name.starts_with(kKeepFolderPrefix) && name != kJournalFolderName &&
               !name.starts_with(kSetAsideJournalPrefix) && folder.HasFolder(name)) {
      folder.RemoveFolderWithFiles(name);
    }
  }
}

// Whether a journal fits the folder it sits in; a file that cannot be read leaves that undecided.
enum class Fit { Matches, DoesNotMatch, Unreadable };

// The digest of a regular file at `name`, nothing when no regular file stands there.
struct Found {
  std::optional<FileDigest> digest;
  bool unreadable = false;
};
Found DigestIfFile(const FolderHandle& folder, const std::string& name) {
  if (!folder.HasFile(name)) return {};
  auto digest = folder.DigestOfFile(name);
  if (!digest) return Found{std::nullopt, true};
  return Found{digest.value(), false};
}

// Matches when every file the record would put back or remove is one that the save it describes left
// there: the old version it kept, or a new version it put in place. A journal of another project, or one
// whose files were changed since, does not match and must not be applied.
Fit FitOf(const FolderHandle& journal, const SaveGuard::Plan& plan, const OpenFolders& folders) {
  auto made = [&](int folder, const std::string& name, const FileDigest& digest) {
    return std::any_of(plan.made.begin(), plan.made.end(), [&](const SaveGuard::Made& m) {
      return m.folder == folder && m.name == name && m.digest == digest;
    });
  };
  if (folders.imagesUnreadable) return Fit::Unreadable;
  std::set<std::string> before;
  for (const SaveGuard::Entry& e : plan.entries) {
    const FolderHandle* folder = folders.At(e.folder);
    if (!folder) {
      if (e.existed) return Fit::DoesNotMatch;
      continue;
    }
    const Found now = DigestIfFile(*folder, e.name);
    if (now.unreadable) return Fit::Unreadable;
    if (!e.existed) {
      // Only a file can have been made by the save; anything else standing at the name is left alone.
      if (now.digest && !made(e.folder, e.name, *now.digest)) return Fit::DoesNotMatch;
      continue;
    }
    if (e.folder == kImagesFolderIndex) before.insert(e.name);
    if (!journal.HasFile(e.keptAs)) {
      // A rollback that was itself cut off has put this one back already.
      if (!now.digest || !(*now.digest == e.old)) return Fit::DoesNotMatch;
      continue;
    }
    const Found kept = DigestIfFile(journal, e.keptAs);
    if (kept.unreadable) return Fit::Unreadable;
    if (!kept.digest || !(*kept.digest == e.old)) return Fit::DoesNotMatch;
    if (!now.digest) {
      // A save deletes old pictures before it commits, and never the files of the project folder.
      if (e.folder != kImagesFolderIndex || folder->HasEntry(e.name)) return Fit::DoesNotMatch;
      continue;
    }
    if (!(*now.digest == e.old) && !made(e.folder, e.name, *now.digest)) return Fit::DoesNotMatch;
  }
  if (folders.images) {
    for (const std::string& name : folders.images->Names()) {
      if (IsHidden(name) || before.count(name)) continue;
      const Found now = DigestIfFile(*folders.images, name);
      if (now.unreadable) return Fit::Unreadable;
      if (now.digest && !made(kImagesFolderIndex, name, *now.digest)) return Fit::DoesNotMatch;
    }
  }
  return Fit::Matches;
}

// Puts the folder back as the plan found it. Goes on past every problem, so that whatever can be put
// back is; the first problem comes back. Running it twice is harmless: a kill during a rollback is
// rolled back again next time.
Status RollBack(const FolderHandle& project, const FolderHandle& journal, const SaveGuard::Plan& plan,
                const OpenFolders& folders) {
  Status first;
  auto note = [&](Status s) {
    if (s && !first) first = s;
  };
  for (const SaveGuard::Entry& e : plan.entries) {
    const FolderHandle* folder = folders.At(e.folder);
    if (!folder) {
      if (e.existed) note(Failure{e.name, "the folder of the file cannot be opened"});
      continue;
    }
    if (!e.existed) {
      // Only a file can have been made by the save; a folder standing at the name stays.
      if (folder->HasFile(e.name)) note(folder->RemoveFileIfExists(e.name));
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
  if (folders.others)
    for (const FolderHandle& other : *folders.others) note(other.Sync());
  note(project.Sync());
  // The files put back are in their folders now; the journal folder's own entries follow, so that a
  // kept file is never in neither place after a power loss.
  note(journal.Sync());
  return first;
}

// Holds the folder's save lock: two programs saving or recovering one folder at once would undo each
// other's work. Another program's save is waited for a bounded time; a file system without locks saves
// without one. False when the wait ran out.
bool LockForSave(const FolderHandle& folder) {
  const auto deadline = std::chrono::steady_clock::now() + lockWait;
  for (;;) {
    if (sys::Flock(folder.fd(), LOCK_EX | LOCK_NB) == 0) return true;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// Moves the journal folder (or whatever stands at its name) out of the way unapplied. Empty when it
// could not be moved.
std::string SetAside(const FolderHandle& project) {
  for (int n = 1; n <= kMaxSetAsideJournals; ++n) {
    const std::string name = kSetAsideJournalPrefix + std::to_string(n);
    if (project.HasEntry(name)) continue;
    if (project.Rename(kJournalFolderName, project, name) || project.Sync()) return {};
    return name;
  }
  return {};
}

std::string CouldNotRollBackMessage(const Failure& failure) {
  return Win("Извините, прошлое сохранение проекта было прервано, и вернуть его файлы не удалось (") +
         Utf8ToCp1251Lossy(failure.Describe()) + ").";
}

struct Recovered {
  std::string message;
  bool clear = true;  // no journal is left where the next save keeps its own
};

Recovered RemoveAllLeftovers(const FolderHandle& project, Recovered out) {
  RemoveLeftovers(project);
  if (auto images = project.Sub(kImagesFolderName, false)) RemoveLeftovers(images.value());
  return out;
}

// With the lock held: rolls back a recorded save, then clears the journal and every leftover.
Recovered RecoverLocked(const FolderHandle& project) {
  Recovered out;
  auto setAside = [&] {
    const std::string name = SetAside(project);
    out.clear = !name.empty();
    out.message = SetAsideJournalMessage(name.empty() ? kJournalFolderName : name);
  };
  // What cannot be read now may be readable next time: the journal stays, and so does its message.
  auto unreadable = [&](const Failure& failure) {
    out.clear = false;
    out.message = CouldNotRollBackMessage(failure);
    return out;
  };
  if (project.HasFolder(kJournalFolderName)) {
    auto journal = project.Sub(kJournalFolderName, false);
    if (!journal) return unreadable(journal.error());
    if (journal.value().HasEntry(kJournalRecordName)) {
      // A record that is no regular file, or larger than any a save writes, is damaged; one that cannot
      // be read for the disk's sake is not.
      std::optional<SaveGuard::Plan> plan;
      if (journal.value().HasFile(kJournalRecordName)) {
        auto record = journal.value().ReadWholeFile(kJournalRecordName, kMaxJournalRecord);
        if (!record && record.error().code != 0) return unreadable(record.error());
        if (record) plan = ParseRecord(record.value());
      }
      OpenFolders folders = OpenPlanFolders(project, nullptr);
      const Fit fit = plan ? FitOf(journal.value(), *plan, folders) : Fit::DoesNotMatch;
      if (fit == Fit::Unreadable)
        return unreadable(Failure{JoinPath(project.path(), kJournalFolderName), "unreadable"});
      if (fit == Fit::DoesNotMatch) {
        journal = FolderHandle();
        setAside();
        if (!out.clear) return out;
        return RemoveAllLeftovers(project, std::move(out));
      }
      if (Status failed = RollBack(project, journal.value(), *plan, folders)) return unreadable(*failed);
      out.message = RolledBackSaveMessage();
    }
    // The record goes first and durably: a journal folder without its record is nothing to apply.
    if (Status s = journal.value().RemoveFileIfExists(kJournalRecordName)) return unreadable(*s);
    if (Status s = journal.value().Sync()) return unreadable(*s);
    journal = FolderHandle();
    project.RemoveFolderWithFiles(kJournalFolderName);
    project.Sync();
  } else if (project.HasEntry(kJournalFolderName)) {
    // A link or a file where the journal belongs is no journal of a save; it is not followed.
    setAside();
    if (!out.clear) return out;
  }
  return RemoveAllLeftovers(project, std::move(out));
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

const std::string& FolderBusyMessage() {
  static const std::string m =
      Win("Извините, этот проект сейчас сохраняет другая программа. Повторите, когда она закончит.");
  return m;
}

Failure FolderBusyFailure(const std::string& pathUtf8) {
  return Failure{pathUtf8, Cp1251ToUtf8(FolderBusyMessage()), EWOULDBLOCK};
}

bool IsFolderBusy(const Failure& failure) {
  return failure.code == EWOULDBLOCK && failure.reason == Cp1251ToUtf8(FolderBusyMessage());
}

std::string SetAsideJournalMessage(const std::string& setAsideNameUtf8) {
  return Win("Извините, в папке проекта найден журнал сохранения, который не относится к этому проекту или "
             "испорчен. Он ничего не изменил и отложен под именем ") +
         Utf8ToCp1251Lossy(setAsideNameUtf8) + ".";
}

void SetSaveLockWait(std::chrono::milliseconds wait) { lockWait = wait; }

std::string RecoverInterruptedSave(const std::string& projectFolderUtf8, bool* busy) {
  if (busy) *busy = false;
  auto project = FolderHandle::Open(projectFolderUtf8);
  if (!project) return {};
  if (!LockForSave(project.value())) {
    if (busy) *busy = true;
    return FolderBusyMessage();
  }
  return RecoverLocked(project.value()).message;
}

Result<std::unique_ptr<SaveGuard>> SaveGuard::Begin(const std::string& projectFolderUtf8,
                                                    const std::string& projectNameUtf8,
                                                    const std::vector<std::string>& filesUtf8) {
  std::unique_ptr<SaveGuard> guard(new SaveGuard());
  if (projectFolderUtf8.empty()) return guard;
  // A folder that is not there has nothing to keep; the writes will say why they fail.
  if (!DirectoryExists(projectFolderUtf8)) return guard;
  auto project = FolderHandle::Open(projectFolderUtf8);
  if (!project) return project.error();
  guard->project_ = std::move(project.value());
  const FolderHandle& folder = guard->project_;
  if (!LockForSave(folder)) return Failure{projectFolderUtf8, "этот проект сейчас сохраняет другая программа"};
  Recovered recovered = RecoverLocked(folder);
  guard->recoveryNote_ = recovered.message;
  // A journal that could be neither applied nor moved aside keeps what the next attempt needs.
  if (!recovered.clear)
    return Failure{JoinPath(projectFolderUtf8, kJournalFolderName), "the journal stays in place"};

  Plan& plan = guard->plan_;
  plan.project = projectNameUtf8;
  if (folder.HasFolder(kImagesFolderName)) {
    auto images = folder.Sub(kImagesFolderName, false);
    if (!images) return images.error();
    guard->images_ = std::move(images.value());
    plan.imagesExisted = true;
    for (const std::string& name : guard->images_.Names())
      if (!IsHidden(name) && guard->images_.HasFile(name))
        plan.entries.push_back(Entry{kImagesFolderIndex, name, false, {}, {}});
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
    if (!opened.value().IsSameFolder(folder)) {
      index = -1;
      for (std::size_t i = 0; i < guard->others_.size(); ++i)
        if (opened.value().IsSameFolder(guard->others_[i])) index = static_cast<int>(i) + 2;
      if (index < 0) {
        plan.folders.push_back(folderPath);
        guard->others_.push_back(std::move(opened.value()));
        index = static_cast<int>(guard->others_.size()) + 1;
      }
    }
    if (std::any_of(plan.entries.begin(), plan.entries.end(),
                    [&](const Entry& e) { return e.folder == index && e.name == name; }))
      continue;
    plan.entries.push_back(Entry{index, name, false, {}, {}});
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
    // The kept file is the old one (a second name of it, or a flushed copy): its digest is the old file's.
    auto digest = guard->journal_.DigestOfFile(e.keptAs);
    if (!digest) return fail(digest.error());
    e.old = digest.value();
  }
  if (Status s = guard->journal_.Sync()) return fail(*s);
  if (Status s = guard->journal_.WriteFileAtomically(kJournalRecordName, RecordOf(plan))) return fail(*s);
  guard->active_ = true;
  SetReplaceWatcher(guard.get());
  guard->watching_ = true;
  return guard;
}

Status SaveGuard::BeforeReplace(const FolderHandle& folder, const std::string& name, const FileDigest& digest) {
  if (!active_) return std::nullopt;
  int index = -1;
  if (folder.IsSameFolder(project_)) {
    index = kProjectFolderIndex;
  } else if (folder.IsSameFolder(images_)) {
    index = kImagesFolderIndex;
  } else {
    // Images made by this save (the project had none) is reached through a handle of the writer's own.
    if (!images_.valid() && project_.HasFolder(kImagesFolderName))
      if (auto images = project_.Sub(kImagesFolderName, false)) {
        images_ = std::move(images.value());
        if (folder.IsSameFolder(images_)) index = kImagesFolderIndex;
      }
    for (std::size_t i = 0; index < 0 && i < others_.size(); ++i)
      if (folder.IsSameFolder(others_[i])) index = static_cast<int>(i) + 2;
  }
  if (index < 0) return std::nullopt;  // not a folder of this save (the journal's own files, say)
  Made made{index, name, digest};
  // The record learns of the new file before it is in place, so that a rollback knows it for this save's.
  if (index <= kImagesFolderIndex)
    if (Status s = journal_.AppendDurably(kJournalRecordName, MadeLine(made))) return s;
  plan_.made.push_back(std::move(made));
  return std::nullopt;
}

void SaveGuard::StopWatching() {
  if (!watching_) return;
  SetReplaceWatcher(nullptr);
  watching_ = false;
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
  StopWatching();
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
  // Done means durable: until the record's removal is on disk, a power loss would bring it back and the
  // next opening would roll this save back.
  if (Status s = journal_.RemoveFileIfExists(kJournalRecordName)) return s;
  if (Status s = journal_.Sync()) return s;
  active_ = false;
  // Once the record is gone the new version stands; what follows only tidies up.
  DropJournal();
  return std::nullopt;
}

Status SaveGuard::Restore() {
  StopWatching();
  if (!active_) {
    project_ = FolderHandle();
    return std::nullopt;
  }
  OpenFolders folders = OpenPlanFolders(project_, &others_);
  // A rollback that fails here is tried again by whatever opens the folder next: the record stays, and
  // so does this guard's hold on it until the journal can be dropped.
  if (Status s = RollBack(project_, journal_, plan_, folders)) return s;
  if (Status s = journal_.RemoveFileIfExists(kJournalRecordName)) return s;
  if (Status s = journal_.Sync()) return s;
  active_ = false;
  DropJournal();
  return std::nullopt;
}

void SaveGuard::DropJournal() {
  journal_ = FolderHandle();
  images_ = FolderHandle();
  project_.RemoveFolderWithFiles(kJournalFolderName);
  project_.Sync();
  project_ = FolderHandle();  // the lock goes with it
}

SaveGuard::~SaveGuard() {
  Restore();
  StopWatching();
}

}  // namespace kvizor
