#pragma once

#include <QString>
#include <QTemporaryDir>

#include "foundation/Constants.h"
#include "foundation/LogSwitches.h"

namespace vistrand::bench {

// A program folder of its own, with the switches as a server object leaves them.
class LogBenchFolder {
 public:
  LogBenchFolder() {
    qputenv("VISTRAND_HOME", folder_.path().toUtf8());
    ResetSwitchesToProcessStart();
    InitializeConstants();
    Switches().blnUnattended = true;
    Switches().ServerLogLevel = 8;
  }
  ~LogBenchFolder() {
    ResetSwitchesToProcessStart();
    qunsetenv("VISTRAND_HOME");
  }
  QString FilePath(const QString& name) const { return folder_.filePath(name); }

 private:
  QTemporaryDir folder_;
};

}  // namespace vistrand::bench
