#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include "dvrsim/DvrSimulatorSettings.h"

namespace vistrand {

class DvrSimulator;

// The DVRs of one simulator process and the command language that drives
// them (docs/dvr-simulator.md). Commands go to the selected DVR, or to all.
class DvrSimulatorGroup : public QObject {
  Q_OBJECT

 public:
  static constexpr qsizetype kMaximumFloodBytes = 16 * 1024 * 1024;
  static constexpr int kMaximumStormRate = 1000000;
  static constexpr int kMaximumStormFieldBytes = 65000;

  explicit DvrSimulatorGroup(QObject* parent = nullptr);

  // Creates a DVR listening on 127.0.0.1:port (0 takes a free one) and selects it.
  DvrSimulator* add(const DvrSimulatorSettings& settings, quint16 port = 0);
  DvrSimulator* find(const QString& name) const;
  const QList<DvrSimulator*>& dvrs() const { return dvrs_; }

  // Runs one command line and gives its reply: "OK" with any result, or
  // "ERROR " and what is wrong. "wait" is not run here (see DvrSimulatorScript).
  QString execute(const QString& line);

 signals:
  void quitRequested();
  void noted(const QString& line);

 private:
  QList<DvrSimulator*> targets() const;
  QString define(const QStringList& words);
  QString setting(const QStringList& words);
  QString event(const QStringList& words);
  QString fault(const QStringList& words);
  QString status() const;

  QList<DvrSimulator*> dvrs_;
  QString selected_;  // empty: every DVR
};

}  // namespace vistrand
