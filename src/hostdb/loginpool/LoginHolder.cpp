#include "hostdb/loginpool/LoginHolder.h"

#include <signal.h>
#include <unistd.h>

#include <QFile>
#include <QRandomGenerator>
#include <cerrno>

namespace vistrand {
namespace {

constexpr qsizetype kHolderWidth = 320;
constexpr QChar kTokenMark = u'@';

// The first block of this boot's id: a process of another boot has ended.
QString BootId() {
  QFile file(QStringLiteral("/proc/sys/kernel/random/boot_id"));
  if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("noboot");
  return QString::fromLatin1(file.read(64)).trimmed().section(u'-', 0, 0);
}

struct TokenParts {
  QString boot;
  qint64 pid = 0;
};

// "BOOT.PID.RANDOM"; nothing when the text is not a token.
std::optional<TokenParts> ReadToken(const QString& token) {
  const QStringList parts = token.split(u'.');
  if (parts.size() != 3) return std::nullopt;
  bool ok = false;
  const qint64 pid = parts[1].toLongLong(&ok);
  if (!ok || pid <= 0) return std::nullopt;
  return TokenParts{parts[0], pid};
}

bool ProcessRuns(qint64 pid) {
  // EPERM: a process of another user has the number; it may be the holder, so it counts as running.
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

}  // namespace

const QString& ProcessHolderToken() {
  static const QString token = BootId() + u'.' + QString::number(::getpid()) + u'.' +
                               QString::number(QRandomGenerator::system()->generate(), 16);
  return token;
}

QString LoginHolderName(const QString& computerName, const QString& serverObjectId) {
  const QString suffix = kTokenMark + ProcessHolderToken();
  return (computerName + u'/' + serverObjectId).left(kHolderWidth - suffix.size()) + suffix;
}

bool IsHolderOfEndedProcess(const QString& holder, const QString& computerName,
                            const QString& serverObjectId) {
  const QString own = LoginHolderName(computerName, serverObjectId);
  const qsizetype mark = own.lastIndexOf(kTokenMark);
  const QString prefix = own.left(mark + 1);
  if (holder == own || !holder.startsWith(prefix)) return false;
  const auto token = ReadToken(holder.mid(prefix.size()));
  if (!token) return false;
  const auto ours = ReadToken(ProcessHolderToken());
  if (ours && token->boot != ours->boot) return true;  // held before this machine started again
  return !ProcessRuns(token->pid);
}

}  // namespace vistrand
