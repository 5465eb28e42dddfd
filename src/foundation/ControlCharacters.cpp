#include "foundation/ControlCharacters.h"

#include <algorithm>

namespace vistrand {
namespace {

bool IsC0OrDelete(char16_t c) { return c < 32 || c == 127; }
bool IsC1(char16_t c) { return c >= 128 && c < 160; }

}  // namespace

bool NeedsCaretEscaping(QStringView text) {
  return std::any_of(text.begin(), text.end(),
                     [](QChar c) { return IsC0OrDelete(c.unicode()) || IsC1(c.unicode()); });
}

QString CaretEscaped(QStringView text) {
  if (!NeedsCaretEscaping(text)) return text.toString();
  QString shown;
  shown.reserve(text.size() + 16);
  for (const QChar c : text) {
    const char16_t code = c.unicode();
    if (code == 127) {
      shown += QStringLiteral("^?");
    } else if (code < 32) {
      shown += u'^';
      shown += QChar(code + 64);
    } else if (IsC1(code)) {
      shown += QStringLiteral("M-^");
      shown += QChar(code - 128 + 64);
    } else {
      shown += c;
    }
  }
  return shown;
}

bool HoldsControlCharacter(QStringView text) {
  return std::any_of(text.begin(), text.end(),
                     [](QChar c) { return c != u'\t' && IsC0OrDelete(c.unicode()); });
}

bool HoldsControlCharacter(QByteArrayView text) {
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return c != '\t' && IsC0OrDelete(static_cast<unsigned char>(c)); });
}

QString ShortSample(QStringView text, qsizetype limit) {
  if (text.size() <= limit) return text.toString();
  return text.left(limit).toString() + QStringLiteral("... (") + QString::number(text.size()) +
         QStringLiteral(" characters)");
}

}  // namespace vistrand
