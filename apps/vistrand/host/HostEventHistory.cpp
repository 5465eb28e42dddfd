/*
 * Reads an event log back, either once from a list of files or continuously as the log grows. Both
 * ways cut the bytes into lines, strip the line ends, put the text through HostEventFilter and
 * hand what passes to the sink. The filter takes the time and the DVR out of the line itself, with
 * separate parsers for audit lines. Between polls the follower keeps the open file, its inode and
 * an unfinished last line; a changed inode under the path tells it that the log was rotated.
 */
#include "host/HostEventHistory.h"

#include <sys/stat.h>

#include <QFile>
#include <QLocale>
#include <QRegularExpression>

#include "host/AuditHistory.h"
#include "host/HostEventLog.h"

namespace vistrand::host {
namespace {

// Ten characters of date, a blank, eight of time, a blank and two for AM or PM make 22, so index
// 22 is the tab and the subject begins at index 23.
constexpr qsizetype kStampLength = 22;  // "MM/dd/yyyy hh:mm:ss AP"
constexpr qint64 kReadChunkBytes = 1 << 20;

// Gives 0 when the path cannot be looked up, so poll() sees a missing log as different from the
// file it holds.
quint64 InodeOf(const QString& path) {
  struct stat status = {};
  if (::stat(QFile::encodeName(path).constData(), &status) != 0) return 0;
  return static_cast<quint64>(status.st_ino);
}

QString LineText(QByteArray bytes) {
  while (bytes.endsWith('\n') || bytes.endsWith('\r')) bytes.chop(1);
  return QString::fromUtf8(bytes);
}

}  // namespace

QDateTime HostEventLineTime(QStringView line) {
  if (line.size() <= kStampLength || line[kStampLength] != u'\t') return {};
  return QLocale::c().toDateTime(line.left(kStampLength).toString(),
                                 QStringLiteral("MM/dd/yyyy hh:mm:ss AP"));
}

// In "callback 1-0-9001: CallbackTarsen(...)" the subject ends at the first ": ", and what follows
// its first blank is the ID, 1-0-9001. A subject without a blank, such as "extension", gives an
// empty ID.
QString HostEventLineDvr(QStringView line) {
  if (line.size() <= kStampLength + 1) return {};
  const QStringView text = line.mid(kStampLength + 1);
  const qsizetype end = text.indexOf(QStringLiteral(": "));
  if (end < 0) return {};
  const QStringView subject = text.left(end);
  const qsizetype blank = subject.indexOf(u' ');
  return blank < 0 ? QString() : subject.mid(blank + 1).toString();
}

bool HostEventFilter::matches(QStringView line) const {
  if (since.isValid()) {
    const QDateTime when = audit ? AuditLineTime(line) : HostEventLineTime(line);
    // With a lower limit set, a line whose time cannot be read is dropped too.
    if (!when.isValid() || when < since) return false;
  }
  return dvr.isEmpty() || (audit ? AuditLineDvr(line) : HostEventLineDvr(line)) == dvr;
}

std::optional<QDateTime> ParseSince(const QString& text, const QDateTime& now) {
  static const QRegularExpression span(QStringLiteral("^(\\d{1,9})([smhd])$"));
  // Nine digits at most, so even 999999999 days in seconds fit 64 bits. "15m" becomes 900 seconds
  // before now.
  if (const auto match = span.match(text); match.hasMatch()) {
    const qint64 n = match.captured(1).toLongLong();
    const QChar unit = match.captured(2).front();
    const qint64 seconds = unit == u's' ? n : unit == u'm' ? n * 60 : unit == u'h' ? n * 3600 : n * 86400;
    return now.addSecs(-seconds);
  }
  QString iso = text;
  if (iso.size() > 10 && iso[10] == u' ') iso[10] = u'T';
  QDateTime when = QDateTime::fromString(iso, Qt::ISODate);
  if (!when.isValid() && iso.size() == 10) when = QDateTime(QDate::fromString(iso, Qt::ISODate), QTime(0, 0));
  if (!when.isValid()) return std::nullopt;
  return when;
}

void ReadHostEventHistory(const QString& path, const HostEventFilter& filter, const HostEventLineSink& sink) {
  ReadHistoryFiles(RotatedHostEventLogs(path) << path, filter, sink);
}

void ReadHistoryFiles(const QStringList& files, const HostEventFilter& filter,
                      const HostEventLineSink& sink) {
  for (const QString& name : files) {
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly)) continue;
    while (!file.atEnd()) {
      const QString line = LineText(file.readLine());
      if (!line.isEmpty() && filter.matches(line)) sink(line);
    }
  }
}

HostEventFollower::HostEventFollower(QString path, HostEventFilter filter, HostEventLineSink sink,
                                     QObject* parent)
    : QObject(parent), path_(std::move(path)), filter_(std::move(filter)), sink_(std::move(sink)) {
  connect(&timer_, &QTimer::timeout, this, &HostEventFollower::poll);
}

// If the log does not exist yet, nothing is held, and the poll that first finds it reads it from
// its beginning.
void HostEventFollower::start(int intervalMs) {
  open();
  if (file_) file_->seek(file_->size());
  timer_.start(intervalMs);
}

void HostEventFollower::open() {
  file_ = std::make_unique<QFile>(path_);
  if (!file_->open(QIODevice::ReadOnly)) {
    file_.reset();  // between a rotation and the next entry
    return;
  }
  inode_ = InodeOf(path_);
  partial_.clear();
}

void HostEventFollower::poll() {
  // What the file under the name had when it was renamed aside is read to its end first.
  if (file_) readToEnd();
  if (file_ && InodeOf(path_) == inode_) return;
  if (file_) {
    // Rotated more than once since the last poll: the files between the one held and the new one.
    const QStringList rotated = RotatedHostEventLogs(path_);
    // One past the end means "not found": if the held file is no longer among the rotated ones,
    // the loop below reads nothing. With A, B and C rotated and A held, it reads B and C.
    qsizetype held = rotated.size();
    for (qsizetype i = 0; i < rotated.size(); ++i)
      if (InodeOf(rotated[i]) == inode_) held = i;
    for (qsizetype i = held + 1; i < rotated.size(); ++i) {
      file_ = std::make_unique<QFile>(rotated[i]);
      if (file_->open(QIODevice::ReadOnly)) readToEnd();
    }
  }
  open();
  if (file_) readToEnd();
}

void HostEventFollower::readToEnd() {
  if (file_->size() < file_->pos()) file_->seek(0);  // cut short: the new text starts at its beginning
  for (QByteArray chunk = file_->read(kReadChunkBytes); !chunk.isEmpty();
       chunk = file_->read(kReadChunkBytes)) {
    partial_ += chunk;
    qsizetype start = 0;
    // Bytes after the last line end stay in partial_ for the next chunk: "ab\ncd" hands on "ab"
    // and keeps "cd".
    for (qsizetype end = partial_.indexOf('\n'); end >= 0; end = partial_.indexOf('\n', start)) {
      const QString line = LineText(partial_.mid(start, end - start + 1));
      if (!line.isEmpty() && filter_.matches(line)) sink_(line);
      start = end + 1;
    }
    partial_.remove(0, start);
    if (partial_.size() > kReadChunkBytes) partial_.clear();  // no line of ours is that long
  }
}

}  // namespace vistrand::host
