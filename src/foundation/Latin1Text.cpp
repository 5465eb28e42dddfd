#include "foundation/Latin1Text.h"

namespace vistrand {

void AppendLatin1(QByteArray& bytes, QStringView text) {
  const qsizetype start = bytes.size();
  bytes.resize(start + text.size());  // at most one byte per UTF-16 unit
  char* out = bytes.data() + start;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i].unicode();
    if (unit < 0x100) {
      *out++ = static_cast<char>(unit);
      continue;
    }
    if (QChar::isHighSurrogate(unit) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ++i;
    *out++ = '?';
  }
  bytes.resize(out - bytes.data());
}

QByteArray Latin1Bytes(QStringView text) {
  QByteArray bytes;
  AppendLatin1(bytes, text);
  return bytes;
}

}  // namespace vistrand
