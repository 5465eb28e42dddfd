/*
 * Turns readable standard input into command lines, hands them to a script object and prints each
 * reply it signals to standard output, all on the event loop.
 */
#include "dvrsim/DvrSimulatorConsole.h"

#include <unistd.h>

#include <QSocketNotifier>
#include <cstdio>

#include "dvrsim/DvrSimulatorScript.h"

namespace vistrand {

DvrSimulatorConsole::DvrSimulatorConsole(DvrSimulatorGroup& group, QObject* parent)
    : QObject(parent),
      notifier_(new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this)),
      script_(new DvrSimulatorScript(group, this)),
      received_(kMaximumLineBytes) {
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
  // Zero marks the end of the input and a negative result an error. An ended input stays readable,
  // so a notifier left enabled would fire again and again and keep the event loop busy.
  if (got <= 0) {
    notifier_->setEnabled(false);
    return;
  }
  QStringList lines = received_.take(QByteArray(buffer, got));
  for (QString& line : lines) line = line.trimmed();
  if (received_.overflowed()) {
    std::fprintf(stdout, "ERROR line too long\n");
    received_.clear();
  }
  if (!lines.isEmpty() && !script_->append(lines)) std::fprintf(stdout, "ERROR too many commands waiting\n");
  std::fflush(stdout);
}

}  // namespace vistrand
