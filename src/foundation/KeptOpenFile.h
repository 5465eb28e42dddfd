#pragma once

#include <QByteArrayView>
#include <QFileDevice>
#include <QString>

namespace vistrand {

// A log file held open between entries: appending a line costs one write, not
// an open and a close. Anything may rename the file aside or remove it at any
// time (logrotate, an administrator): each Open looks up the path again and,
// when it no longer names the file held, opens it afresh, so the next entry
// goes to the new file as it did when every entry opened the file itself.
// Not thread-safe: its owner serialises the calls.
class KeptOpenFile {
 public:
  // permissions: those a file created here gets (FileModes.h).
  KeptOpenFile(QString path, QFileDevice::Permissions permissions);
  ~KeptOpenFile();
  KeptOpenFile(const KeptOpenFile&) = delete;
  KeptOpenFile& operator=(const KeptOpenFile&) = delete;

  // Makes the descriptor held that of the file the path names now, creating
  // the file when there is none; false (and ErrorString) when it cannot.
  bool Open();
  // Appends the bytes to the file of the last Open, whole or with an error.
  bool Write(QByteArrayView bytes);
  void Close();
  // The size of the file of the last Open, with what was written since.
  qint64 Size() const { return size_; }
  const QString& Path() const { return path_; }
  const QString& ErrorString() const { return error_; }

 private:
  bool Fail();

  QString path_;
  QByteArray encodedPath_;
  unsigned permissions_;
  int fd_ = -1;
  unsigned long long device_ = 0;
  unsigned long long inode_ = 0;
  qint64 size_ = 0;
  QString error_;
};

}  // namespace vistrand
