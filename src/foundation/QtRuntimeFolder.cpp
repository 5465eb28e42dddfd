#include "foundation/QtRuntimeFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QtGlobal>

namespace vistrand {
namespace {

bool IsOwnPrivateFolder(const QByteArray& path) {
  struct stat status {};
  return lstat(path.constData(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == geteuid() &&
         (status.st_mode & 077) == 0;
}

}  // namespace

void GiveQtARuntimeFolder() {
  if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) return;
  const QByteArray uid = QByteArray::number(geteuid());
  const QByteArray session = "/run/user/" + uid;
  if (IsOwnPrivateFolder(session)) {
    qputenv("XDG_RUNTIME_DIR", session);
    return;
  }
  const QByteArray own = QFile::encodeName(QDir::tempPath()) + "/runtime-vistrand-" + uid;
  mkdir(own.constData(), 0700);  // exists already: checked below
  // A folder of someone else's (or one others may write) is not taken: Qt then says so itself.
  if (IsOwnPrivateFolder(own)) qputenv("XDG_RUNTIME_DIR", own);
}

}  // namespace vistrand
