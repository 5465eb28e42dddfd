/*
 * Splits a byte string into records framed by a start and an end marker, and each record into
 * fields at a separator, one table row per record. Text before a start marker is skipped. A
 * missing marker returns false, and a failure caught at the bottom is logged and does the same;
 * rows stored before that stay in the table.
 */
#include "foundation/TokenParser.h"

#include <QString>
#include <algorithm>

#include "foundation/FailureTrap.h"
#include "foundation/Log.h"
#include "foundation/LogSwitches.h"

namespace vistrand {
namespace {

// Positions are 16-bit, counted from 1: anything past 32767 overflows.
int Position16(qsizetype onePosition) {
  if (onePosition > 32767) Raise(QStringLiteral("Overflow"));
  return static_cast<int>(onePosition);
}

// InStr: 1-based position of needle at or after from, 0 when absent.
int Find(const QByteArray& source, int from, QByteArrayView needle) {
  // Converts the 1-based from to the 0-based offset indexOf takes, and the next line converts
  // back.
  const qsizetype at = source.indexOf(needle, from - 1);
  return at < 0 ? 0 : Position16(at + 1);
}

}  // namespace

bool ProcessToken(const QByteArray& sSource, QByteArrayView start, QByteArrayView sEnd, QByteArrayView sSeparator,
                  TokenTable& sDataBack, bool blnDebug) {
  try {
    const int serverLevel = Switches().ServerLogLevel;
    if (blnDebug)
      LogDebug(QStringLiteral("modAllConst, ProcessToken() sSource=") + QString::fromLatin1(sSource) +
                   QStringLiteral("---"),
               serverLevel);
    // With markers [ and ] and a comma, "[a,b][c]" gives fields a and b, then moves p to 6 for c,
    // then to 9, past the 8 bytes, which ends the loop with true.
    int p = 1;
    std::size_t record = 0;
    std::size_t widest = 0;
    while (true) {
      // Success means the source ended right after an end marker; an empty source also returns
      // true, with the table untouched.
      if (sSource.size() < p) return true;
      const int startAt = Find(sSource, p, start);
      if (startAt == 0) return false;
      int d = Position16(qsizetype(startAt) + start.size());
      std::vector<QByteArray> fields;
      int endAt = 0;
      while (true) {
        endAt = Find(sSource, d, sEnd);
        if (endAt == 0) return false;
        const int separatorAt = sSeparator.isEmpty() ? 0 : Find(sSource, d, sSeparator);
        // A separator beyond the end marker belongs to a later record: in "[c][a,b]" the comma at
        // 6 lies past the end at 3, so c is the last field.
        if (separatorAt == 0 || separatorAt >= endAt) {
          fields.push_back(sSource.mid(d - 1, endAt - d));
          break;
        }
        fields.push_back(sSource.mid(d - 1, separatorAt - d));
        d = Position16(qsizetype(separatorAt) + sSeparator.size());
      }
      widest = std::max(widest, fields.size() - 1);
      sDataBack.resize(record + 1);
      // Rows share the width of the widest record so far, so a wide record also lengthens the rows
      // before it.
      for (auto& row : sDataBack) row.resize(widest + 1);
      std::copy(fields.begin(), fields.end(), sDataBack[record].begin());
      if (blnDebug) {
        for (std::size_t column = 0; column < fields.size(); ++column)
          LogDebug(QStringLiteral("modAllConst, ProcessToken() sDataBack(") + QString::number(record) +
                       QStringLiteral(", ") + QString::number(column) + QStringLiteral(")=") +
                       QString::fromLatin1(fields[column]),
                   30);
      }
      p = Position16(qsizetype(endAt) + sEnd.size());
      ++record;
    }
  } catch (...) {
    const CaughtFailure failure = DescribeCurrentFailure();
    LogDebug(QStringLiteral("modAllConst, ProcessToken() ??? ERROR Line : ") + QString::number(failure.line) +
                 QStringLiteral("\r\n") + failure.description,
             0);
    return false;
  }
}

}  // namespace vistrand
