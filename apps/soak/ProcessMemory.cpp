#include "ProcessMemory.h"

#include <QFile>

namespace vistrand::soak {

qint64 ResidentKilobytes(qint64 pid) {
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  // A /proc file has no size, so it is read whole rather than up to its end.
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (!line.startsWith("VmRSS:")) continue;
    bool ok = false;
    const qint64 kb = line.mid(6).trimmed().split(' ').value(0).toLongLong(&ok);
    return ok ? kb : -1;
  }
  return -1;
}

}  // namespace vistrand::soak
