// Process set-up shared by the fuzz targets: a private program folder and
// the constants, once before the first input.
#include <QByteArray>
#include <QtGlobal>
#include <cstdlib>
#include <string>

#include "foundation/Constants.h"
#include "foundation/ProcessParts.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string folder = "/tmp/vistrand-fuzz.XXXXXX";
  if (!mkdtemp(folder.data())) std::abort();
  qputenv("VISTRAND_HOME", QByteArray::fromStdString(folder));
  // Appending to /dev/null makes Qt warn on every entry; the warnings say nothing here.
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
  // The run's process-wide state, before anything that reaches it (the constants fill the log switches
  // it holds); libFuzzer ends the process without returning, so it stays until then.
  new vistrand::ProcessParts();
  vistrand::InitializeConstants();
  return 0;
}
