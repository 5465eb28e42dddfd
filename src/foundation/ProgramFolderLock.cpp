/*
 * Guards a folder with a non-blocking flock on a file inside it and keeps the owner's PID in that
 * file. Taking opens the file, locks it, and only then rewrites the PID, so a refused process
 * never overwrites the holder's number. The descriptor then moves into a ProgramFolderLock, whose
 * destructor closes it and so releases the lock. The holder query trusts the lock and not the
 * file's text, which outlives its writer.
 */
#include "foundation/ProgramFolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QByteArray>
#include <cerrno>
#include <cstring>

#include "foundation/ProgramFolder.h"

namespace vistrand {
namespace {

// The file's PID, or nullopt when it holds none.
std::optional<pid_t> PidIn(int fd) {
  // One byte fewer than the array is read, so the text stays zero-terminated.
  char text[32] = {};
  const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
  if (n <= 0) return std::nullopt;
  bool ok = false;
  const long pid = QByteArray(text, static_cast<qsizetype>(n)).trimmed().toLong(&ok);
  if (!ok || pid <= 0) return std::nullopt;
  return static_cast<pid_t>(pid);
}

// Reads errno, so callers build the message before ::close, which may change it.
QString ErrorText() { return QString::fromLocal8Bit(std::strerror(errno)); }

}  // namespace

QString ProgramFolderLockPath(const QString& folder) {
  return JoinPath(folder, QStringLiteral("vistrand.lock"));
}

ProgramFolderLockTaking TakeProgramFolderLock(const QString& folder) {
  ProgramFolderLockTaking taking;
  const QByteArray path = ProgramFolderLockPath(folder).toLocal8Bit();
  // Close-on-exec: a child must not keep the folder locked after this process has ended.
  const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0640);
  if (fd < 0) {
    taking.error =
        QStringLiteral("cannot open ") + QString::fromLocal8Bit(path) + QStringLiteral(": ") + ErrorText();
    return taking;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    taking.held = errno == EWOULDBLOCK;
    if (taking.held)
      taking.holderPid = PidIn(fd);
    else
      taking.error =
          QStringLiteral("cannot lock ") + QString::fromLocal8Bit(path) + QStringLiteral(": ") + ErrorText();
    ::close(fd);
    return taking;
  }
  const QByteArray pid = QByteArray::number(static_cast<qlonglong>(::getpid())) + '\n';
  // Emptied first, since a shorter PID would leave old digits behind: 99 written over 12345 would
  // read as 99, a line break and 45, which PidIn rejects.
  if (::ftruncate(fd, 0) != 0 ||
      ::pwrite(fd, pid.constData(), static_cast<size_t>(pid.size()), 0) != pid.size()) {
    taking.error =
        QStringLiteral("cannot write ") + QString::fromLocal8Bit(path) + QStringLiteral(": ") + ErrorText();
    ::close(fd);
    return taking;
  }
  taking.lock.emplace(ProgramFolderLock(fd));
  return taking;
}

// The source gives up its descriptor; otherwise its destructor would close it and drop the lock
// the new object relies on.
ProgramFolderLock::ProgramFolderLock(ProgramFolderLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

ProgramFolderLock::~ProgramFolderLock() {
  if (fd_ >= 0) ::close(fd_);  // the file stays: removing it would let two holders lock two files
}

std::optional<pid_t> ProgramFolderLockHolder(const QString& folder) {
  const int fd =
      ::open(ProgramFolderLockPath(folder).toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return std::nullopt;
  std::optional<pid_t> holder;
  // A shared lock is refused only while an exclusive one is held, so a PID left by an ended
  // process is not reported.
  if (::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK) holder = PidIn(fd);
  ::close(fd);  // a shared lock taken to look ends here
  return holder;
}

}  // namespace vistrand
