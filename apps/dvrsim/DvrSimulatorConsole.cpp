#include "dvrsim/DvrSimulatorConsole.h"

#include <unistd.h>

#include <QSocketNotifier>
#include <cstdio>

#include "dvrsim/DvrSimulatorScript.h"

namespace vistrand {

DvrSimulatorConsole::DvrSimulatorConsole(DvrSimulatorGroup& group, QObject* parent)
    : QObject(parent),
      notifier_(new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this)),
      script_(new DvrSimulatorScript(group, this)) {
  connect(notifier_, &QSocketNotifier::activated, this, &DvrSimulatorConsole::onReadable);
  connect(script_, &DvrSimulatorScript::replied, this, [](const QString&, const QString& reply) {
    std::fprintf(stdout, "%s\n", reply.toUtf8().constData());
    std::fflush(stdout);
  });
}

void DvrSimulatorConsole::onReadable() {
  char buffer[4096];
  // The notifier said there is something, so this read returns without waiting.
  const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
  if (got <= 0) {
    notifier_->setEnabled(false);
    return;
  }
  received_.append(buffer, got);
  QStringList lines;
  qsizetype end;
  while ((end = received_.indexOf('\n')) >= 0) {
    lines.append(QString::fromUtf8(received_.left(end)).trimmed());
    received_.remove(0, end + 1);
  }
  if (received_.size() > kMaximumLineBytes) {
    std::fprintf(stdout, "ERROR line too long\n");
    received_.clear();
  }
  if (!lines.isEmpty() && !script_->append(lines)) std::fprintf(stdout, "ERROR too many commands waiting\n");
  std::fflush(stdout);
}

}  // namespace vistrand
