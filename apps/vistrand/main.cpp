#include <QCoreApplication>
#include <QTextStream>

#include "foundation/VistrandVersion.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  QTextStream out(stdout);
  if (args.size() >= 2 && args.at(1) == QStringLiteral("--version")) {
    out << "vistrand " << vistrand::kVersion << Qt::endl;
    return 0;
  }
  QTextStream(stderr) << "usage: vistrand --version" << Qt::endl;
  return 2;
}
