#include "takeover/HostProcess.h"

#include <QFile>
#include <QProcessEnvironment>

namespace vistrand::takeover {

HostProcess::HostProcess(QString name, QString program, QString folder)
    : name_(std::move(name)), program_(std::move(program)), folder_(std::move(folder)) {
  process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process_.setStandardOutputFile(folder_ + QStringLiteral("/stdout.txt"), QIODevice::Append);
}

HostProcess::~HostProcess() {
  if (!IsRunning()) return;
  process_.kill();
  process_.waitForFinished(10000);
}

QString HostProcess::ConfigurationPath() const { return folder_ + QStringLiteral("/vistrand.ini"); }

bool HostProcess::Start() {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("VISTRAND_HOME"), folder_);
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  process_.setProcessEnvironment(environment);
  process_.start(program_, {QStringLiteral("run"), QStringLiteral("--config"), ConfigurationPath()});
  return process_.waitForStarted(10000);
}

void HostProcess::KillHard() {
  process_.kill();
  process_.waitForFinished(10000);
}

void HostProcess::Terminate() { process_.terminate(); }

int HostProcess::MainLogLinesWith(const QString& text) const {
  QFile file(folder_ + QStringLiteral("/DebugUnitdesk.log"));
  if (!file.open(QIODevice::ReadOnly)) return 0;
  return static_cast<int>(QString::fromUtf8(file.readAll()).count(text));
}

}  // namespace vistrand::takeover
