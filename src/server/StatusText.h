#pragma once

#include <QString>

class QPlainTextEdit;

namespace vistrand {

// Appends CR LF, the local time as "hh:mm:ss", " : " and message to a status
// box and moves the caret to the end.
void AppendStatusLine(QPlainTextEdit* box, const QString& message);

// With the show-window debug flag, appends message to the status box of the
// current DVR's window; otherwise hides that window. Then writes message to
// the main log at level 0.
void ShowStatusText(const QString& message);

}  // namespace vistrand
