#pragma once

#include <QString>
#include <QStringView>

#include "display/DisplayWindowBase.h"
#include "foundation/Trace.h"

namespace vistrand {

// The level of the display window's trace lines.
inline constexpr int kDisplayTraceLevel = 8;

// "Tarsen, frmDisplayTemplate, Procedure(ID) ", the head of a window trace line.
inline QString DisplayHead(QStringView procedure, const QString& id) {
  return TraceHead(kDisplayWindowModule, procedure, id);
}

// "Tarsen, frmDisplayTemplate, Procedure-ID", the procedure text of a window failure.
inline QString DisplayProcedure(QStringView procedure, const QString& id) {
  QString text = kDisplayWindowModule + QStringLiteral(", ");
  text += procedure;
  text += u'-';
  text += id;
  return text;
}

}  // namespace vistrand
