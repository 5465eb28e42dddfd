#include "watch/ProcessFigures.h"

#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QStringList>
#include <algorithm>
#include <fstream>
#include <sstream>

namespace vistrand {

QString ReadProcFile(const QString& path) {
  std::ifstream file(path.toStdString());
  if (!file) return {};
  std::stringstream text;
  text << file.rdbuf();
  return QString::fromStdString(text.str());
}

namespace {

// The fields of a /proc/PID/stat text after the command name, which is in
// parentheses and may hold blanks: the first is the state, the file's field 3.
QStringList StatFieldsAfterName(const QString& statText) {
  const qsizetype end = statText.lastIndexOf(u')');
  if (end < 0) return {};
  return statText.mid(end + 2).split(u' ', Qt::SkipEmptyParts);
}

// The file's field number (from 1) among the fields after the name.
double StatField(const QStringList& fields, int fieldNumber) {
  return fields.value(fieldNumber - 3).toDouble();
}

// Counted with readdir, unsorted: a site of thousands of DVRs holds tens of thousands of descriptors.
qsizetype OpenDescriptorCount() {
  DIR* folder = opendir("/proc/self/fd");
  if (!folder) return 0;
  qsizetype count = 0;
  while (const dirent* entry = readdir(folder))
    if (entry->d_name[0] != '.') ++count;
  closedir(folder);
  return std::max<qsizetype>(0, count - 1);  // less the folder's own descriptor
}

double BootTimeSeconds() {
  for (const QString& line : ReadProcFile(QStringLiteral("/proc/stat")).split(u'\n'))
    if (line.startsWith(QStringLiteral("btime "))) return line.mid(6).toDouble();
  return 0;
}

}  // namespace

std::optional<double> CpuSecondsFromStat(const QString& statText, long ticksPerSecond) {
  const QStringList fields = StatFieldsAfterName(statText);
  // utime and stime are the file's fields 14 and 15.
  if (fields.size() < 13 || ticksPerSecond <= 0) return std::nullopt;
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

ProcessFigures OwnProcessFigures() {
  ProcessFigures figures;
  const long ticksPerSecond = sysconf(_SC_CLK_TCK);
  const QString stat = ReadProcFile(QStringLiteral("/proc/self/stat"));
  figures.cpuSeconds = CpuSecondsFromStat(stat, ticksPerSecond).value_or(0);
  const QStringList fields = StatFieldsAfterName(stat);
  figures.virtualBytes = StatField(fields, 23);  // vsize
  if (ticksPerSecond > 0 && fields.size() >= 20)
    figures.startTimeSeconds = BootTimeSeconds() + StatField(fields, 22) / double(ticksPerSecond);
  figures.residentBytes =
      double(RssBytesFromStatus(ReadProcFile(QStringLiteral("/proc/self/status"))).value_or(0));
  figures.openDescriptors = double(OpenDescriptorCount());
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
    figures.maxDescriptors = double(limit.rlim_cur);
  return figures;
}

}  // namespace vistrand
