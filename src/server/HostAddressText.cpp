/*
 * Checks the form of a host text without looking it up. A colon sends it to the IPv6 check, digits
 * and dots alone to the IPv4 check, and everything else to the host name rules, with no second try
 * under another form.
 */
#include "server/HostAddressText.h"

#include <QHostAddress>
#include <QStringList>
#include <algorithm>

namespace vistrand {
namespace {

bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }

bool IsDottedIpv4(const QString& text) {
  const QStringList parts = text.split(u'.');
  if (parts.size() != 4) return false;
  return std::all_of(parts.cbegin(), parts.cend(), [](const QString& part) {
    // The length limit comes before toInt, so the number cannot overflow.
    if (part.isEmpty() || part.size() > 3 || !std::all_of(part.cbegin(), part.cend(), IsDigit)) return false;
    return part.toInt() <= 255;
  });
}

bool IsHostNameLabel(QStringView label) {
  if (label.isEmpty() || label.size() > 63 || label.front() == u'-' || label.back() == u'-') return false;
  // isLetterOrNumber also accepts letters outside ASCII, hence the limit of 128.
  return std::all_of(label.begin(), label.end(),
                     [](QChar c) { return c.unicode() < 128 && (c.isLetterOrNumber() || c == u'-'); });
}

bool IsHostName(const QString& text) {
  QStringView name(text);
  // One closing dot, as in a fully qualified name, is allowed; a second leaves an empty label,
  // which is refused.
  if (name.endsWith(u'.')) name.chop(1);
  if (name.isEmpty() || name.size() > 253) return false;
  const auto labels = name.split(u'.');
  if (!std::all_of(labels.cbegin(), labels.cend(), IsHostNameLabel)) return false;
  // A last label of digits alone is an address, written wrong ("256.1.1.1"), not a name.
  return !std::all_of(labels.back().begin(), labels.back().end(), IsDigit);
}

}  // namespace

bool IsHostNameOrAddress(const QString& text) {
  if (text.contains(u':')) {
    QHostAddress address;
    return !text.contains(u'%') && address.setAddress(text) &&
           address.protocol() == QAbstractSocket::IPv6Protocol;
  }
  // Empty text counts as numeric here and is then refused for not having four parts, as "10.0.0"
  // is.
  const bool numeric =
      std::all_of(text.cbegin(), text.cend(), [](QChar c) { return IsDigit(c) || c == u'.'; });
  return numeric ? IsDottedIpv4(text) : IsHostName(text);
}

}  // namespace vistrand
