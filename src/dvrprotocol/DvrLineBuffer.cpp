#include "dvrprotocol/DvrLineBuffer.h"

namespace vistrand {

QStringList DvrLineBuffer::take(const QByteArray& bytes) {
  if (overflowed_) return {};
  pending_ += bytes;
  QStringList lines;
  qsizetype from = 0;
  while (true) {
    const qsizetype end = pending_.indexOf('\n', from);
    if (end < 0) break;
    if (end - from > maximumLineBytes_) {
      overflowed_ = true;
      break;
    }
    QByteArray line = pending_.sliced(from, end - from);
    if (line.endsWith('\r')) line.chop(1);
    if (!line.isEmpty()) lines.append(QString::fromUtf8(line));
    from = end + 1;
  }
  pending_.remove(0, from);
  if (pending_.size() > maximumLineBytes_) overflowed_ = true;
  if (overflowed_) pending_.clear();
  return lines;
}

void DvrLineBuffer::clear() {
  pending_.clear();
  overflowed_ = false;
}

}  // namespace vistrand
