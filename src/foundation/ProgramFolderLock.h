#pragma once

#include <sys/types.h>

#include <QString>
#include <optional>

namespace vistrand {

// One process owns a program folder: `vistrand run` and `vistrand dbus` hold
// an exclusive lock on its "vistrand.lock" for their whole life, taken before
// they touch the journal, the status socket or any DVR login, so that a
// second instance on the same folder is refused before it can disturb the
// first. The lock (flock, which no other descriptor's close can drop) ends
// with the process, however it ends; the file holds the holder's PID and is
// never removed.
class ProgramFolderLock {
 public:
  ProgramFolderLock(ProgramFolderLock&& other) noexcept;
  ProgramFolderLock& operator=(ProgramFolderLock&&) = delete;
  ProgramFolderLock(const ProgramFolderLock&) = delete;
  ~ProgramFolderLock();

 private:
  friend struct ProgramFolderLockTaking TakeProgramFolderLock(const QString& folder);
  explicit ProgramFolderLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

struct ProgramFolderLockTaking {
  std::optional<ProgramFolderLock> lock;
  bool held = false;  // another process holds it
  std::optional<pid_t> holderPid;
  QString error;  // why it could not be taken otherwise
};

// Takes the lock of folder; when another process holds it, holderPid names
// that process when its PID can be read.
ProgramFolderLockTaking TakeProgramFolderLock(const QString& folder);

// "vistrand.lock" in folder.
QString ProgramFolderLockPath(const QString& folder);

// The PID of the process that holds folder's lock now; nullopt when none
// does (or its PID cannot be read).
std::optional<pid_t> ProgramFolderLockHolder(const QString& folder);

}  // namespace vistrand
