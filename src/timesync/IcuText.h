#pragma once

#include <unicode/unistr.h>

#include <QString>

namespace vistrand {

// Texts between Qt and ICU; both hold UTF-16.
inline QString ToQString(const icu::UnicodeString& text) {
  return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}
inline icu::UnicodeString ToUnicodeString(const QString& text) {
  return icu::UnicodeString(reinterpret_cast<const UChar*>(text.utf16()), static_cast<int32_t>(text.size()));
}

}  // namespace vistrand
