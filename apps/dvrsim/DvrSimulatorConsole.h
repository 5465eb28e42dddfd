#pragma once

#include <QObject>

#include "dvrprotocol/DvrLineBuffer.h"

class QSocketNotifier;

namespace vistrand {

class DvrSimulatorGroup;
class DvrSimulatorScript;

// Takes simulator commands from standard input without blocking the event
// loop; replies go to standard output. The end of the input stops only the reading.
class DvrSimulatorConsole : public QObject {
  Q_OBJECT

 public:
  static constexpr qsizetype kMaximumLineBytes = 64 * 1024;

  explicit DvrSimulatorConsole(DvrSimulatorGroup& group, QObject* parent = nullptr);

 private:
  void onReadable();

  QSocketNotifier* notifier_;
  DvrSimulatorScript* script_;
  DvrLineBuffer received_;
};

}  // namespace vistrand
