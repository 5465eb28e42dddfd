#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <vector>

namespace vistrand {

// Rows of records, each row as wide as the widest record found; missing fields are empty.
using TokenTable = std::vector<std::vector<QByteArray>>;

// Cuts a workstation message (8-bit text, byte positions) into records framed
// by start and end and split at the separator. True when the whole text was
// consumed. Rows already stored stay after a failure; a call that finds no
// record leaves the table as passed. A table past a million cells fails as out
// of memory, like any allocation that cannot be had.
bool ProcessToken(const QByteArray& sSource, QByteArrayView start, QByteArrayView sEnd,
                  QByteArrayView sSeparator, TokenTable& sDataBack, bool blnDebug);

}  // namespace vistrand
