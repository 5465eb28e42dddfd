#pragma once

#include <QString>
#include <QStringList>
#include <algorithm>

#include "com/HostObject.h"
#include "foundation/FailureTrap.h"

namespace vistrand::test {

// An encryption object whose Decrypt reverses the text, or fails on "bad".
class FakeEncryption : public HostObject {
 public:
  QVariant Decrypt(const QString& text) override {
    ++calls;
    if (text == QStringLiteral("bad")) Raise(QStringLiteral("Decryption failed"));
    QString clear = text;
    std::reverse(clear.begin(), clear.end());
    return clear;
  }
  int calls = 0;
};

// A product object that answers resource texts and records what it was asked.
class FakeProduct : public HostObject {
 public:
  QString GetResourceString(std::int32_t id) override { return QStringLiteral("resource %1").arg(id); }
  QString GRS(std::int32_t id, const QString& text, const QStringList& furtherTexts) override {
    return QStringLiteral("%1:%2:%3").arg(id).arg(text, furtherTexts.join(u'|'));
  }
};

}  // namespace vistrand::test
