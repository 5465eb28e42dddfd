#pragma once

#include <QByteArray>
#include <QStringList>

namespace vistrand {

// Splits the bytes of a DVR link into its text lines (UTF-8, each ended by
// LF, a CR before the LF dropped, empty lines left out), holding no more than
// one line's worth of an unfinished line.
class DvrLineBuffer {
 public:
  explicit DvrLineBuffer(qsizetype maximumLineBytes) : maximumLineBytes_(maximumLineBytes) {}

  void setMaximumLineBytes(qsizetype bytes) { maximumLineBytes_ = bytes; }
  qsizetype maximumLineBytes() const { return maximumLineBytes_; }

  // Adds bytes and gives the lines they complete. Once a line is longer than
  // the cap the buffer has overflowed: it gives the lines before that one and
  // nothing more until cleared.
  QStringList take(const QByteArray& bytes);
  bool overflowed() const { return overflowed_; }
  void clear();

 private:
  qsizetype maximumLineBytes_;
  QByteArray pending_;
  bool overflowed_ = false;
};

}  // namespace vistrand
