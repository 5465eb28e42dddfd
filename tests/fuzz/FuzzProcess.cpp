// Process set-up shared by the fuzz targets: a private program folder and
// the constants, once before the first input.
#include <QByteArray>
#include <QtGlobal>
#include <cstdlib>
#include <string>

#include "foundation/Constants.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string folder = "/tmp/vistrand-fuzz.XXXXXX";
  if (!mkdtemp(folder.data())) std::abort();
  qputenv("VISTRAND_HOME", QByteArray::fromStdString(folder));
  // Appending to /dev/null makes Qt warn on every entry; the warnings say nothing here.
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
  vistrand::InitializeConstants();
  return 0;
}
