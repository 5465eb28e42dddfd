#include "foundation/KeptOpenFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <cstring>

namespace vistrand {
namespace {

unsigned ModeBitsOf(QFileDevice::Permissions permissions) {
  unsigned mode = 0;
  if (permissions & QFileDevice::ReadOwner) mode |= S_IRUSR;
  if (permissions & QFileDevice::WriteOwner) mode |= S_IWUSR;
  if (permissions & QFileDevice::ReadGroup) mode |= S_IRGRP;
  if (permissions & QFileDevice::WriteGroup) mode |= S_IWGRP;
  if (permissions & QFileDevice::ReadOther) mode |= S_IROTH;
  if (permissions & QFileDevice::WriteOther) mode |= S_IWOTH;
  return mode;
}

}  // namespace

KeptOpenFile::KeptOpenFile(QString path, QFileDevice::Permissions permissions)
    : path_(std::move(path)), encodedPath_(QFile::encodeName(path_)), permissions_(ModeBitsOf(permissions)) {}

KeptOpenFile::~KeptOpenFile() { Close(); }

void KeptOpenFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool KeptOpenFile::Fail() {
  error_ = QString::fromLocal8Bit(std::strerror(errno));
  return false;
}

bool KeptOpenFile::Open() {
  struct stat named {};
  if (fd_ >= 0 && ::stat(encodedPath_.constData(), &named) == 0 && named.st_dev == device_ &&
      named.st_ino == inode_) {
    size_ = named.st_size;
    return true;
  }
  Close();
  // A file made here gets the permissions whatever the umask; one that exists keeps its own.
  const int flags = O_WRONLY | O_APPEND | O_CLOEXEC;
  int fd = -1;
  // Twice: the file may be removed between the two opens of a try.
  for (int attempt = 0; fd < 0 && attempt < 2; ++attempt) {
    fd = ::open(encodedPath_.constData(), flags | O_CREAT | O_EXCL, permissions_);
    if (fd >= 0) {
      (void)::fchmod(fd, permissions_);
    } else if (errno == EEXIST) {
      fd = ::open(encodedPath_.constData(), flags);
      if (fd < 0 && errno != ENOENT) break;
    } else {
      break;
    }
  }
  if (fd < 0) return Fail();
  struct stat opened {};
  if (::fstat(fd, &opened) != 0) {
    const int why = errno;
    ::close(fd);
    errno = why;
    return Fail();
  }
  fd_ = fd;
  device_ = opened.st_dev;
  inode_ = opened.st_ino;
  size_ = opened.st_size;
  return true;
}

bool KeptOpenFile::Write(QByteArrayView bytes) {
  if (fd_ < 0) {
    errno = EBADF;
    return Fail();
  }
  const char* next = bytes.data();
  qsizetype left = bytes.size();
  while (left > 0) {
    const ssize_t written = ::write(fd_, next, size_t(left));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      if (written == 0) errno = EIO;
      return Fail();
    }
    next += written;
    left -= written;
    size_ += written;
  }
  return true;
}

}  // namespace vistrand
