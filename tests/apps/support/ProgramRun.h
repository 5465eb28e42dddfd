#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace vistrand::test {

// A program run to its end with nothing on its standard input.
struct ProgramRun {
  int exitCode = -1;  // -1: it did not end in time (killed), -2: it crashed
  QString out;
  QString err;
};

ProgramRun RunToEnd(const QString& program, const QStringList& arguments,
                    const QProcessEnvironment& environment, const QString& workingFolder = {},
                    int timeoutMs = 120000);

}  // namespace vistrand::test
