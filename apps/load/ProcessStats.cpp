#include "load/ProcessStats.h"

#include <unistd.h>

#include <QStringList>
#include <fstream>
#include <sstream>

namespace vistrand::load {
namespace {

// The files of /proc report no size: read to the end, not by size.
QString ReadProcFile(const QString& path) {
  std::ifstream file(path.toStdString());
  if (!file) return {};
  std::stringstream text;
  text << file.rdbuf();
  return QString::fromStdString(text.str());
}

}  // namespace

std::optional<double> CpuSecondsFromStat(const QString& statText, long ticksPerSecond) {
  // The command name in parentheses may hold blanks: the fields count from its end.
  const qsizetype end = statText.lastIndexOf(u')');
  if (end < 0 || ticksPerSecond <= 0) return std::nullopt;
  const QStringList fields = statText.mid(end + 2).split(u' ', Qt::SkipEmptyParts);
  // After the name: state is field 3 of the file; utime and stime are fields 14 and 15.
  if (fields.size() < 13) return std::nullopt;
  bool userOk = false, systemOk = false;
  const double ticks = fields[11].toDouble(&userOk) + fields[12].toDouble(&systemOk);
  if (!userOk || !systemOk) return std::nullopt;
  return ticks / double(ticksPerSecond);
}

std::optional<double> ProcessCpuSeconds(qint64 pid) {
  const QString text = ReadProcFile(QStringLiteral("/proc/%1/stat").arg(pid));
  if (text.isEmpty()) return std::nullopt;
  return CpuSecondsFromStat(text, sysconf(_SC_CLK_TCK));
}

std::optional<qint64> RssBytesFromStatus(const QString& statusText) {
  for (const QString& line : statusText.split(u'\n')) {
    if (!line.startsWith(QStringLiteral("VmRSS:"))) continue;
    const QStringList words = line.mid(6).simplified().split(u' ');
    bool ok = false;
    const qint64 kilobytes = words.value(0).toLongLong(&ok);
    if (ok && words.value(1) == QStringLiteral("kB")) return kilobytes * 1024;
  }
  return std::nullopt;
}

std::optional<qint64> ProcessRssBytes(qint64 pid) {
  return RssBytesFromStatus(ReadProcFile(QStringLiteral("/proc/%1/status").arg(pid)));
}

double LoadAverage() { return ReadProcFile(QStringLiteral("/proc/loadavg")).section(u' ', 0, 0).toDouble(); }

double CorePercent(double cpuSeconds, double wallSeconds) {
  return wallSeconds > 0 ? 100.0 * cpuSeconds / wallSeconds : 0;
}

}  // namespace vistrand::load
