#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <cstdlib>
#include <string>

#include "foundation/Constants.h"
#include "foundation/LogSwitches.h"

namespace vistrand::fuzz {

// A private program folder and a main log that swallows every entry, so that a
// run writes nowhere that matters; the process runs unattended like the server.
inline void PrepareProcess() {
  std::string folder = "/tmp/vistrand-fuzz.XXXXXX";
  if (!mkdtemp(folder.data())) std::abort();
  qputenv("VISTRAND_HOME", QByteArray::fromStdString(folder));
  // Appending to /dev/null makes Qt warn on every entry; the warnings say nothing here.
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
  InitializeConstants();
}

inline void ResetSwitches() {
  auto& s = Switches();
  s.LogLevelMask = 0;
  s.DebugFlags = 0;
  s.blnUnattended = true;
  s.blnLogToServiceFile = false;
  s.LogFileLocationSet = true;
  s.LogFileLocation = QStringLiteral("/dev/null");
}

}  // namespace vistrand::fuzz
