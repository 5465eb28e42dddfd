#include "timesync/TimeZoneSort.h"

#include <utility>

#include "foundation/FailureTrap.h"
#include "foundation/Trace.h"
#include "timesync/TimeZoneList.h"
#include "timesync/TimeZoneRegistryKeys.h"
#include "timesync/TimeZoneState.h"

namespace vistrand {
namespace {

// Mid(s, p, n): the n characters from position p (from 1); empty past the end.
QStringView Mid(const QString& s, qsizetype p, qsizetype n) { return QStringView(s).mid(p - 1, n); }

QString UpperMid(const QString& s, qsizetype p, qsizetype n) { return Mid(s, p, n).toString().toUpper(); }

bool Less(QStringView a, QStringView b) { return a.compare(b, Qt::CaseSensitive) < 0; }

bool PlusAtFive(const QString& display) { return display.size() >= 5 && display[4] == u'+'; }

bool ZeroOffset(const QString& display) { return UpperMid(display, 1, 5) == QLatin1String("(GMT)"); }

// Every pair i < j in order, both passing `which`, exchanged when `outOfOrder` says so.
template <typename Which, typename OutOfOrder>
void ExchangePass(std::vector<UDTTimeZone>& list, Which which, OutOfOrder outOfOrder) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (!which(list[i].Display)) continue;
    for (std::size_t j = i + 1; j < list.size(); ++j) {
      if (which(list[j].Display) && outOfOrder(list[i].Display, list[j].Display)) std::swap(list[i], list[j]);
    }
  }
}

}  // namespace

bool SortList(const RegistryTree& registry) {
  return Trap(QStringLiteral("modTimeZone, SortList"), false, [&] {
    auto& state = TimeZones();
    auto& list = state.TimeZoneList;
    if (list.empty()) Raise(QStringLiteral("Subscript out of range: the time-zone table is empty"));
    const auto all = [](const QString&) { return true; };

    // Offset texts descending: -12:00 … -01:00, then the plus zones, then texts without a sign.
    ExchangePass(list, all,
                 [](const QString& a, const QString& b) { return Less(Mid(a, 5, 6), Mid(b, 5, 6)); });

    // The zero-offset zones move in front of the plus zones.
    std::size_t k = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (PlusAtFive(list[i].Display)) {
        k = i;
        break;
      }
    }
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (ZeroOffset(list[i].Display)) std::swap(list[i], list.at(k++));
    }

    // The plus zones ascending, the zero-offset zones by name, zones of one offset by name.
    ExchangePass(list, PlusAtFive,
                 [](const QString& a, const QString& b) { return Less(Mid(b, 5, 6), Mid(a, 5, 6)); });
    ExchangePass(list, ZeroOffset,
                 [](const QString& a, const QString& b) { return Less(Mid(b, 7, 10), Mid(a, 7, 10)); });
    ExchangePass(list, all, [](const QString& a, const QString& b) {
      return Mid(a, 5, 6) == Mid(b, 5, 6) && Less(UpperMid(b, 13, 10), UpperMid(a, 13, 10));
    });

    // The machine's zone: the first element whose Std is its name. A name that can't be read finds nothing.
    const QString valueName = state.blnWindowsVersion6 ? kTimeZoneKeyNameValue : kStandardNameValue;
    const QString sCurZone = GetRegValueStr(registry, kTimeZoneInformationKey, valueName);
    for (std::size_t i = 0; i < list.size() && !sCurZone.isEmpty(); ++i) {
      if (list[i].Std == sCurZone) {
        state.LocalMachineTimeZone = list[i];
        state.indexLocalMachineTimeZone = static_cast<std::int16_t>(i);
        break;
      }
    }
    Trace(8, [&] {
      return TraceFields(TraceHead(u"modTimeZone", u"SortList"))(u"sCurZone", sCurZone)(
                 u"indexLocalMachineTimeZone", state.indexLocalMachineTimeZone)
          .end();
    });
    return true;
  });
}

}  // namespace vistrand
