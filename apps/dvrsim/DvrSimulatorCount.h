#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace vistrand {

// What --count asks for: N DVRs named by a pattern ("%n" stands for each one's
// number, counted from firstNumber), on consecutive loopback addresses from
// baseAddress or all on 127.0.0.1, and on consecutive ports from basePort
// (one port for all when each has its own address; 0 takes free ports).
struct DvrSimulatorCount {
  static constexpr int kMaximumCount = 10000;

  int count = 0;
  QString namePattern = QStringLiteral("DVR%n");
  int firstNumber = 1;
  QString baseAddress;  // empty: every DVR on 127.0.0.1
  int basePort = 0;
};

// One DVR that --count defines.
struct CountedDvr {
  QString name;
  QString address;
  quint16 port = 0;
  bool operator==(const CountedDvr&) const = default;
};

// The DVRs of a count, or nothing with the reason in error.
std::optional<QList<CountedDvr>> CountedDvrs(const DvrSimulatorCount& count, QString& error);

// The loopback address offset places after base (127.0.0.0/8 carries into
// the higher bytes), or an empty text when base is not an IPv4 loopback
// address or the result would leave 127.0.0.1 to 127.255.255.254.
QString LoopbackAddressAt(const QString& base, int offset);

}  // namespace vistrand
