#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>

namespace vistrand {

class DvrSimulatorGroup;

// Runs command lines in order for one source (a scenario file, standard
// input, a control connection); "wait MS" holds the lines behind it.
class DvrSimulatorScript : public QObject {
  Q_OBJECT

 public:
  static constexpr qsizetype kMaximumWaitingLines = 100000;
  static constexpr int kMaximumWaitMs = 24 * 3600 * 1000;

  explicit DvrSimulatorScript(DvrSimulatorGroup& group, QObject* parent = nullptr);

  // Queues lines; they run at once unless a wait holds them. false when the
  // queue is full and the lines were not taken.
  bool append(const QStringList& lines);
  bool waiting() const { return waitTimer_.isActive(); }
  qsizetype waitingLines() const { return lines_.size(); }

  // The wait timer's handler: ends the running wait now.
  void onWaitElapsed();

 signals:
  void replied(const QString& line, const QString& reply);

 private:
  void run();

  DvrSimulatorGroup& group_;
  QStringList lines_;
  QTimer waitTimer_;
  bool running_ = false;
};

}  // namespace vistrand
