#include "foundation/FileModes.h"

#include <sys/stat.h>

namespace vistrand {

bool CreateWithPermissions(const QString& path, QFileDevice::Permissions permissions) {
  if (QFile::exists(path)) return true;
  QFile file(path);
  // NewOnly: a file that appeared meanwhile is left to whoever made it.
  if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly, permissions)) return true;
  return QFile::exists(path);
}

void NarrowProcessUmask() {
  const mode_t current = ::umask(0);
  ::umask(current | S_IRWXO | S_IWGRP);
}

}  // namespace vistrand
