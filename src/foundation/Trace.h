#pragma once

#include <QString>
#include <QStringView>
#include <utility>

#include "foundation/Log.h"

namespace vistrand {

// The platform's texts for booleans in log lines.
inline QString BoolText(bool value) { return value ? QStringLiteral("True") : QStringLiteral("False"); }

// The texts that name a procedure in log lines, built here and nowhere else.
// "Module, Procedure": the procedure text of a failure line.
inline QString ProcedureText(QStringView module, QStringView procedure) {
  QString text;
  text.reserve(module.size() + procedure.size() + 2);
  text += module;
  text += QStringLiteral(", ");
  text += procedure;
  return text;
}

// "Module, Procedure-ID": the procedure text of a failure line of one object.
inline QString ProcedureText(QStringView module, QStringView procedure, QStringView id) {
  QString text;
  text.reserve(module.size() + procedure.size() + id.size() + 3);
  text += module;
  text += QStringLiteral(", ");
  text += procedure;
  text += u'-';
  text += id;
  return text;
}

// "Module, Procedure-ID" built only when asked, from the ID as it stands then:
// the procedure text for a trap around a body that may set the object's ID.
class LateProcedureText {
 public:
  LateProcedureText(QStringView module, QStringView procedure, const QString& id)
      : module_(module), procedure_(procedure), id_(id) {}
  QString operator()() const { return ProcedureText(module_, procedure_, id_); }

 private:
  QStringView module_;
  QStringView procedure_;
  const QString& id_;
};

namespace trace_detail {
// Appends "Module, Procedure(ID)".
inline void AppendProcedureCall(QString& text, QStringView module, QStringView procedure, QStringView id) {
  text += module;
  text += QStringLiteral(", ");
  text += procedure;
  text += u'(';
  text += id;
  text += u')';
}
}  // namespace trace_detail

// "Module, Procedure(ID)": a procedure of one object, for a line that goes on in its own way.
inline QString ProcedureCall(QStringView module, QStringView procedure, QStringView id = {}) {
  QString text;
  text.reserve(module.size() + procedure.size() + id.size() + 4);
  trace_detail::AppendProcedureCall(text, module, procedure, id);
  return text;
}

// "Module, Procedure(ID) " — the head of every trace line.
inline QString TraceHead(QStringView module, QStringView procedure, QStringView id = {}) {
  QString head;
  head.reserve(module.size() + procedure.size() + id.size() + 5);
  trace_detail::AppendProcedureCall(head, module, procedure, id);
  head += u' ';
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
