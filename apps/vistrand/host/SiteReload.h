#pragma once

#include <QObject>
#include <QStringList>
#include <QTextStream>
#include <QTimer>
#include <vector>

#include "host/HostConfiguration.h"

namespace vistrand::host {

class BuiltInHost;
class HostEventLog;

// A reload of the running site (SIGHUP, `systemctl reload`): the configuration
// file and Unitdesk.config are read again. A file with a fault is refused
// whole and the site runs on unchanged (its log switches too). Otherwise a DVR section added is
// started, one removed is closed through its closing handshake (its login
// given back), one changed is closed and started again; every other DVR keeps
// its link. A DVR that takes the place of one still closing (the same index,
// workstation port or database row) starts once that one has gone. Each
// decision is one main-log line, also told on out (or err for a refusal).
class SiteReload : public QObject {
  Q_OBJECT
 public:
  SiteReload(HostConfiguration& running, BuiltInHost& host, HostEventLog& log, QTextStream& out,
             QTextStream& err, QObject* parent = nullptr);

  // A reload asked for while DVRs of the last one are still closing follows once they have gone.
  void reload();
  // DVRs of a reload are still closing, or waiting to start.
  bool busy() const { return !closing_.empty() || !waiting_.empty(); }
  // The bound on the closings (close_timeout_seconds): those still closing are named once.
  void onCloseTimeout();

 signals:
  // The reload's every start has been made (at once, or after the DVRs it waited for closed).
  void done();

 private:
  void apply(const HostConfiguration& next);
  void startOrWait(const DvrSettings& dvr, const QString& why);
  void start(const DvrSettings& dvr, const QString& why);
  void onDvrClosed(const QString& section);
  bool takesPlaceOfClosing(const DvrSettings& dvr) const;
  void say(const QString& text);
  void refuse(const QString& text);

  HostConfiguration& running_;
  BuiltInHost& host_;
  HostEventLog& log_;
  QTextStream& out_;
  QTextStream& err_;
  std::vector<DvrSettings> closing_;  // as they ran
  std::vector<std::pair<DvrSettings, QString>> waiting_;
  QTimer closeTimeout_;
  bool again_ = false;
};

// "[dvr.lobby] Lobby DVR (1-0-9001)": a DVR as the reload's lines name it.
QString DvrTitle(const DvrSettings& dvr);

}  // namespace vistrand::host
