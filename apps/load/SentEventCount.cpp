/*
 * Counts workstation records in a growing log, reading only what was added since the previous
 * call.
 */
#include "load/SentEventCount.h"

#include <QFile>

namespace vistrand::load {

qint64 SentEventCount::Advance() {
  QFile file(path_);
  if (!file.open(QIODevice::ReadOnly)) return counted_;
  if (offset_ < 0) {
    offset_ = file.size();
    return counted_;
  }
  if (!file.seek(offset_)) return counted_;
  const QByteArray bytes = file.readAll();
  const qsizetype lastEnd = bytes.lastIndexOf('\n');
  if (lastEnd < 0) return counted_;
  // A half-written last line stays beyond offset_ and is counted once its newline has arrived.
  const QByteArray whole = QByteArray::fromRawData(bytes.constData(), lastEnd + 1);
  counted_ += whole.count("\tworkstations ");
  offset_ += lastEnd + 1;
  return counted_;
}

}  // namespace vistrand::load
