#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace vistrand {

// Outside text (from workstations, DVRs, the database) written where a
// control character would change its meaning: a log line that a CR LF would
// end early, a record that a framing byte would cut.

// The text with every control character in caret form, as `cat -v` shows it:
// codes 0-31 as ^@ to ^_ (CR is ^M, LF ^J, TAB ^I, code 24 ^X), DEL as ^?,
// and the controls 128-159 as M-^@ to M-^_. Other text is unchanged.
QString CaretEscaped(QStringView text);
// True when CaretEscaped would change text.
bool NeedsCaretEscaping(QStringView text);

// True when text holds a control character (codes 0-31 and 127) other than TAB.
bool HoldsControlCharacter(QStringView text);
// The same for Latin-1 bytes, as a record arrives.
bool HoldsControlCharacter(QByteArrayView text);

// At most `limit` characters of text for a log line, with how much was left
// out: "abc… (40000 characters)" (the whole text when it is short enough).
QString ShortSample(QStringView text, qsizetype limit = 64);

// The most of one outside text (a DVR's line, a field of it) that a log line
// quotes: a peer that sends megabytes costs the log half a kilobyte a line.
inline constexpr qsizetype kLoggedOutsideTextLimit = 512;

}  // namespace vistrand
