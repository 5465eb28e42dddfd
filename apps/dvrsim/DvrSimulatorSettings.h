#pragma once

#include <QMap>
#include <QString>

namespace vistrand {

// What one simulated TX8100 is: its logical name, its address, its users and its limits.
struct DvrSimulatorSettings {
  QString logicalName = QStringLiteral("DVR1");
  QString listenAddress = QStringLiteral("127.0.0.1");  // a loopback address
  QMap<QString, QString> users;  // user name to password; none means no log-in succeeds
  int channels = 16;
  int maximumFramerate = 30;
  int keepAliveMs = 10000;  // TimeStamp keep-alives to every logged-in link; 0 sends none
  int maximumLinks = 16;
  qsizetype maximumLineBytes = 64 * 1024;
};

// Ways the simulated DVR misbehaves, for tests of everything that must survive one.
struct DvrSimulatorFaults {
  bool refuseLogin = false;    // every Connect is answered CONNECTED BUT LOG IN FAILED
  bool silent = false;         // requests are read and never answered
  bool dropOnRequest = false;  // a link is dropped as soon as a request arrives
  bool malformed = false;      // answers lose their final ">"
  bool triggerFails = false;   // TriggerStart is answered FAILED
  // Once event polling is on, a report whose element never closes and whose line
  // never ends: kUnendingSliceBytes more of it every kUnendingSliceMs, for the link's life.
  bool unendingLine = false;
  int slowMs = 0;  // every answer waits this long
};

}  // namespace vistrand
