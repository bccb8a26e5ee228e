#pragma once
// A save as one all-or-nothing change of a project folder, also across a kill or a power loss.
//
// Before a save changes anything, it keeps the files it may change (every file of the project's "Images"
// folder and the page, project file and index page it writes) in the folder's journal,
// ".kvizor-undo-journal", and records durably what it is about to change. A save that fails puts
// everything back at once. A save that was cut off (the program killed, the machine switched off) leaves
// its journal behind, and whatever opens or saves that folder next rolls the folder back to the version
// the journal kept, before it reads or writes anything else. Only the journal's removal, after every new
// file is on disk, makes the new version the folder's version.
//
// Kept files are hard links, so keeping them costs neither time nor disk space; where the file system has
// no hard links (FAT-formatted sticks, common in schools) they are copied and flushed to disk first.
// Every file is reached through the project folder's own descriptor, and a symbolic link is never followed.
//
// A project folder is often handed over by a colleague or on a stick, journal and all, so a journal found
// in a folder is input, not instructions. Its record names nothing but plain file names in the folder it
// sits in and in that folder's "Images", and it is bound to the save that wrote it: the project name, and
// the size and hash of every file it would put back or remove, both the old version it kept and each new
// version the save put in place. A record that asks for anything else, or that does not match what is in
// the folder, is set aside under a name of its own and nothing of it is applied.

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "document/file_io.h"
#include "document/result.h"

namespace kvizor {

// The hidden folders the saves keep old files in start with this; nothing else in a project does.
inline constexpr const char* kKeepFolderPrefix = ".kvizor-undo-";
// The one journal folder of a project folder (kKeepFolderPrefix + "journal").
inline constexpr const char* kJournalFolderName = ".kvizor-undo-journal";
// A journal that could not be applied is moved to this name plus a number, and stays for the teacher.
inline constexpr const char* kSetAsideJournalPrefix = ".kvizor-undo-set-aside-";

class SaveGuard : private ReplaceWatcher {
 public:
  // Starts a save of the project `projectNameUtf8` in `projectFolder` that writes the named files (UTF-8
  // paths; the page, the project file and the index page) and changes the pictures in its "Images"
  // folder. A save that was cut off before is rolled back first (RecoveryNote says so). Fails when the
  // old files cannot be kept or the change cannot be recorded, when another program holds the folder
  // longer than the lock wait, or when a journal found there can be neither applied nor set aside; the
  // save must not start then. A folder that does not exist has nothing to keep.
  static Result<std::unique_ptr<SaveGuard>> Begin(const std::string& projectFolderUtf8,
                                                  const std::string& projectNameUtf8,
                                                  const std::vector<std::string>& filesUtf8);
  SaveGuard(const SaveGuard&) = delete;
  SaveGuard& operator=(const SaveGuard&) = delete;
  ~SaveGuard() override;  // neither kept nor restored: restores, since the save did not finish

  // The message line (Windows-1251) when Begin found a cut-off save and rolled it back or set it aside.
  const std::string& RecoveryNote() const { return recoveryNote_; }

  // Deletes picture files of "Images" (file names) that the new version no longer has. Called once the
  // new project file is in place, so that until then the old version keeps all its pictures.
  Status RemovePictures(const std::vector<std::string>& names);

  // The save succeeded: the new version becomes the folder's and the old files are dropped. Done only
  // when the record's removal is on disk; a failure here leaves the save unfinished, and Restore then
  // gives the old version back, the same version any later opening would find.
  Status Keep();
  // The save failed: the folder goes back to what Begin found. When that fails the journal stays, so that
  // the next opening tries again.
  Status Restore();

  struct Entry {
    int folder = 0;          // 0 the project folder, 1 its "Images", 2.. further folders (not recorded)
    std::string name;
    bool existed = false;
    std::string keptAs;      // its name in the journal folder; empty when it did not exist
    FileDigest old;          // the file that was kept
  };
  // A file the save put in place.
  struct Made {
    int folder = 0;
    std::string name;
    FileDigest digest;
  };
  struct Plan {
    std::string project;               // the project name the save writes under (UTF-8)
    std::vector<std::string> folders;  // from 2 on: paths of further folders the save writes into
    bool imagesExisted = false;
    std::vector<Entry> entries;
    std::vector<Made> made;
  };

 private:
  SaveGuard() = default;
  Status BeforeReplace(const FolderHandle& folder, const std::string& name, const FileDigest& digest) override;
  void StopWatching();
  // With the record gone (kept or restored): removes the journal folder and lets go of the folder's lock.
  void DropJournal();

  FolderHandle project_;  // held locked for the save's life
  FolderHandle images_;
  FolderHandle journal_;
  std::vector<FolderHandle> others_;
  Plan plan_;
  std::string recoveryNote_;
  bool active_ = false;    // a journal is recorded and neither kept nor restored yet
  bool watching_ = false;  // registered as the thread's ReplaceWatcher
};

// Rolls back a save that was cut off in `projectFolder`, as the next save there would, and removes what
// killed saves left behind (temporary files, old keep folders). Returns the message line (Windows-1251)
// to show when a save was rolled back, could not be, or its journal was set aside; empty when there was
// nothing to say. When another program holds the folder longer than the lock wait, nothing is touched,
// the busy message comes back and `busy` (when given) is set.
std::string RecoverInterruptedSave(const std::string& projectFolderUtf8, bool* busy = nullptr);

// The message after a cut-off save was rolled back (Windows-1251).
const std::string& RolledBackSaveMessage();
// The message when another program holds the project folder's save lock (Windows-1251).
const std::string& FolderBusyMessage();
// True for the failure of an opening that waited in vain for another program's save of the folder.
bool IsFolderBusy(const Failure& failure);
// That failure, for the project file at `pathUtf8`.
Failure FolderBusyFailure(const std::string& pathUtf8);
// The message when a journal was set aside unapplied under `setAsideName` (Windows-1251).
std::string SetAsideJournalMessage(const std::string& setAsideNameUtf8);

// How long a save or an opening waits for another program's save of the same folder (about 10 s); tests
// shorten it.
void SetSaveLockWait(std::chrono::milliseconds wait);

}  // namespace kvizor
