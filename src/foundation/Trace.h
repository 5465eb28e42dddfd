#pragma once

#include <QString>
#include <QStringView>
#include <utility>

#include "foundation/Log.h"

namespace vistrand {

// The platform's texts for booleans in log lines.
inline QString BoolText(bool value) { return value ? QStringLiteral("True") : QStringLiteral("False"); }

// "Module, Procedure(ID) " — the head of every trace line.
inline QString TraceHead(QStringView module, QStringView procedure, QStringView id = {}) {
  QString head;
  head.reserve(module.size() + procedure.size() + id.size() + 5);
  head += module;
  head += QStringLiteral(", ");
  head += procedure;
  head += u'(';
  head += id;
  head += QStringLiteral(") ");
  return head;
}

// Builds the rest of a trace line: ", name=value" items and the closing ";".
class TraceFields {
 public:
  explicit TraceFields(QString head) : text_(std::move(head)) {}
  TraceFields& operator()(QStringView name, const QString& value) {
    text_ += QStringLiteral(", ");
    text_ += name;
    text_ += u'=';
    text_ += value;
    return *this;
  }
  TraceFields& operator()(QStringView name, const char* value) {
    return (*this)(name, QString::fromUtf8(value));
  }
  TraceFields& operator()(QStringView name, bool value) { return (*this)(name, BoolText(value)); }
  template <typename Number>
  requires std::is_arithmetic_v<Number> &&(!std::is_same_v<Number, bool>)TraceFields& operator()(
      QStringView name, Number value) {
    return (*this)(name, QString::number(value));
  }
  QString end() const { return text_ + u';'; }
  const QString& text() const { return text_; }

 private:
  QString text_;
};

// Writes a trace entry at `level`. The text is built only when the entry will
// be written, so a trace whose level is off costs one test.
template <typename BuildText>
void Trace(int level, BuildText&& buildText) {
  if (DebugLevelEnabled(level)) LogDebug(std::forward<BuildText>(buildText)(), level);
}

}  // namespace vistrand
