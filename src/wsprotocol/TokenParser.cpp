#include "wsprotocol/TokenParser.h"

#include <QString>
#include <algorithm>

#include "foundation/FailureTrap.h"
#include "foundation/Log.h"
#include "foundation/LogSwitches.h"

namespace vistrand {
namespace {

// Cells the table may hold. A 32 KB message of one wide record and many empty
// ones would otherwise ask for gigabytes; real command messages stay far below.
constexpr std::size_t kMaxTableCells = std::size_t{1} << 20;

// Positions are 16-bit, counted from 1: anything past 32767 overflows.
int Position16(qsizetype onePosition) {
  if (onePosition > 32767) Raise(QStringLiteral("Overflow"));
  return static_cast<int>(onePosition);
}

// InStr for one delimiter: the 1-based position of the delimiter at or after
// `from`, 0 when there is none. The parser's searches only move forward, so
// the last answer stands while it still lies at or after `from`; that keeps a
// long message linear instead of rescanning its rest for every field.
class ForwardSearch {
 public:
  ForwardSearch(const QByteArray& source, QByteArrayView needle) : source_(source), needle_(needle) {}

  int find(int from) {
    if (searched_ && from >= from_ && (hit_ == 0 || hit_ >= from)) return hit_;
    hit_ = 0;
    if (from <= source_.size()) {
      const qsizetype at = source_.indexOf(needle_, from - 1);
      if (at >= 0) hit_ = Position16(at + 1);
    }
    from_ = from;
    searched_ = true;
    return hit_;
  }

 private:
  const QByteArray& source_;
  QByteArrayView needle_;
  bool searched_ = false;
  int from_ = 0;
  int hit_ = 0;
};

void StoreRecord(TokenTable& table, std::size_t record, std::size_t& widest,
                 std::vector<QByteArray>& fields) {
  const std::size_t width = std::max(widest, fields.size() - 1) + 1;
  if ((record + 1) * width > kMaxTableCells) Raise(QStringLiteral("Out of memory"));
  if (record == 0) table.clear();  // the caller's table is replaced, not merged
  if (width > widest + 1)
    for (auto& row : table) row.resize(width);
  widest = width - 1;
  fields.resize(width);
  table.push_back(std::move(fields));
}

void TraceRecord(std::size_t record, const std::vector<QByteArray>& fields, std::size_t count) {
  for (std::size_t column = 0; column < count; ++column)
    LogDebug(QStringLiteral("modAllConst, ProcessToken() sDataBack(") + QString::number(record) +
                 QStringLiteral(", ") + QString::number(column) + QStringLiteral(")=") +
                 QString::fromLatin1(fields[column]),
             30);
}

}  // namespace

bool ProcessToken(const QByteArray& sSource, QByteArrayView start, QByteArrayView sEnd,
                  QByteArrayView sSeparator, TokenTable& sDataBack, bool blnDebug) {
  // A failure is no error of the caller's: it is traced where every level is written, and the message
  // counts as not framed.
  const auto trace = [](CaughtFailure& failure) {
    LogDebug(QStringLiteral("modAllConst, ProcessToken() ??? ERROR Line : ") + QString::number(failure.line) +
                 QStringLiteral("\r\n") + failure.description,
             0);
    failure.logged = true;
  };
  return Trap(
      QStringLiteral("modAllConst, ProcessToken"), false,
      [&] {
        if (blnDebug)
          LogDebug(QStringLiteral("modAllConst, ProcessToken() sSource=") + QString::fromLatin1(sSource) +
                       QStringLiteral("---"),
                   Switches().ServerLogLevel);
        ForwardSearch startSearch(sSource, start);
        ForwardSearch endSearch(sSource, sEnd);
        ForwardSearch separatorSearch(sSource, sSeparator);
        int p = 1;
        std::size_t record = 0;
        std::size_t widest = 0;
        while (true) {
          if (sSource.size() < p) return true;
          const int startAt = startSearch.find(p);
          if (startAt == 0) return false;
          int d = Position16(qsizetype(startAt) + start.size());
          std::vector<QByteArray> fields;
          int endAt = 0;
          while (true) {
            endAt = endSearch.find(d);
            if (endAt == 0) return false;
            // An empty separator would match everywhere and never move on: it splits nothing.
            const int separatorAt = sSeparator.isEmpty() ? 0 : separatorSearch.find(d);
            if (separatorAt == 0 || separatorAt >= endAt) {
              fields.push_back(sSource.mid(d - 1, endAt - d));
              break;
            }
            fields.push_back(sSource.mid(d - 1, separatorAt - d));
            d = Position16(qsizetype(separatorAt) + sSeparator.size());
          }
          const std::size_t count = fields.size();
          StoreRecord(sDataBack, record, widest, fields);
          if (blnDebug) TraceRecord(record, sDataBack[record], count);
          const int next = Position16(qsizetype(endAt) + sEnd.size());
          // Empty start and end delimiters frame nothing: without this the loop would never end.
          if (next <= p) Raise(QStringLiteral("Invalid procedure call or argument: empty record delimiters"));
          p = next;
          ++record;
        }
      },
      trace);
}

}  // namespace vistrand
