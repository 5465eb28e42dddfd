/*
 * Turns a requested count of DVRs into a list of names, loopback addresses and ports, or into one
 * error text. The limits that hold for the whole count are tested first; addresses are tested one
 * by one, and one that does not fit discards the list.
 */
#include "dvrsim/DvrSimulatorCount.h"

#include <QHostAddress>

namespace vistrand {

QString LoopbackAddressAt(const QString& base, int offset) {
  bool ok = false;
  const QHostAddress address(base);
  const quint32 first = address.toIPv4Address(&ok);
  // A colon is refused because toIPv4Address also accepts IPv4-mapped IPv6 texts.
  if (!ok || base.contains(u':') || (first >> 24) != 127 || offset < 0) return {};
  const quint64 at = quint64(first) + quint64(offset);
  if (at <= 0x7f000000u || at >= 0x7fffffffu) return {};
  return QHostAddress(quint32(at)).toString();
}

std::optional<QList<CountedDvr>> CountedDvrs(const DvrSimulatorCount& count, QString& error) {
  if (count.count < 1 || count.count > DvrSimulatorCount::kMaximumCount) {
    error = QStringLiteral("--count must be 1 to %1").arg(DvrSimulatorCount::kMaximumCount);
    return std::nullopt;
  }
  if (!count.namePattern.contains(QStringLiteral("%n"))) {
    error = QStringLiteral("--name-pattern must hold %n, the DVR's number");
    return std::nullopt;
  }
  if (count.firstNumber < 0) {
    error = QStringLiteral("--first-number must not be negative");
    return std::nullopt;
  }
  const bool ownAddresses = !count.baseAddress.isEmpty();
  // Ports advance only when the DVRs share an address: 3 DVRs from port 5000 end at 5002, while
  // own addresses or port 0 leave a single value to test.
  const int lastPort =
      count.basePort == 0 || ownAddresses ? count.basePort : count.basePort + count.count - 1;
  if (count.basePort < 0 || lastPort > 65535) {
    error = QStringLiteral("the ports of --count must fit below 65536");
    return std::nullopt;
  }
  QList<CountedDvr> dvrs;
  for (int i = 0; i < count.count; ++i) {
    CountedDvr dvr;
    dvr.name =
        QString(count.namePattern).replace(QStringLiteral("%n"), QString::number(count.firstNumber + i));
    dvr.address = ownAddresses ? LoopbackAddressAt(count.baseAddress, i) : QStringLiteral("127.0.0.1");
    if (dvr.address.isEmpty()) {
      error = QStringLiteral(
          "--base-address must be a loopback address (127.0.0.1 to 127.255.255.254) "
          "with room for every DVR");
      return std::nullopt;
    }
    dvr.port = quint16(count.basePort == 0 || ownAddresses ? count.basePort : count.basePort + i);
    dvrs.append(dvr);
  }
  return dvrs;
}

}  // namespace vistrand
