#include "dvrsim/DvrSimulatorScript.h"

#include <QRegularExpression>

#include "dvrsim/DvrSimulatorGroup.h"

namespace vistrand {

DvrSimulatorScript::DvrSimulatorScript(DvrSimulatorGroup& group, QObject* parent)
    : QObject(parent), group_(group) {
  waitTimer_.setSingleShot(true);
  connect(&waitTimer_, &QTimer::timeout, this, &DvrSimulatorScript::onWaitElapsed);
}

bool DvrSimulatorScript::append(const QStringList& lines) {
  if (lines_.size() + lines.size() > kMaximumWaitingLines) return false;
  lines_.append(lines);
  run();
  return true;
}

void DvrSimulatorScript::onWaitElapsed() {
  waitTimer_.stop();
  run();
}

void DvrSimulatorScript::run() {
  // A command may make a handler append further lines; they queue behind.
  if (running_) return;
  running_ = true;
  static const QRegularExpression waitLine(QStringLiteral("^\\s*wait\\s+(\\S+)\\s*$"),
                                           QRegularExpression::CaseInsensitiveOption);
  while (!lines_.isEmpty() && !waitTimer_.isActive()) {
    const QString line = lines_.takeFirst();
    if (const auto match = waitLine.match(line); match.hasMatch()) {
      bool ok = false;
      const int ms = match.captured(1).toInt(&ok);
      if (!ok || ms < 0 || ms > kMaximumWaitMs) {
        emit replied(line, QStringLiteral("ERROR wait MS (0 to ") + QString::number(kMaximumWaitMs) + u')');
        continue;
      }
      emit replied(line, QStringLiteral("OK"));
      waitTimer_.start(ms);
      continue;
    }
    emit replied(line, group_.execute(line));
  }
  running_ = false;
}

}  // namespace vistrand
