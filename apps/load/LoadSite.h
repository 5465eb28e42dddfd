#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace vistrand::load {

// One site that vistrand-load runs: N DVRs, each on its own loopback address
// (all on one port), each with its own workstation port, one SQLite host
// database and one DVR login name and password shared by every DVR.
struct LoadSite {
  int dvrs = 1;
  QString folder;                                         // the program folder (VISTRAND_HOME) of the run
  QString dvrBaseAddress = QStringLiteral("127.42.0.1");  // DVR i listens on this address + i
  quint16 dvrPort = 0;
  quint16 workstationBasePort = 0;  // DVR i's server object listens on this port + i
  QString userName = QStringLiteral("load");
  QString password;
  int closeTimeoutSeconds = 60;

  QString DvrAddress(int i) const;
  quint16 WorkstationPort(int i) const { return quint16(workstationBasePort + i); }
  // The name the service gives DVR i's link (its display window's logical name).
  static QString DvrLogicalName(int i) { return QStringLiteral("Vistrand-") + QString::number(i); }
  static QString DvrName(int i) { return QStringLiteral("Load DVR ") + QString::number(i); }
  static QString CameraName(int channel) { return QStringLiteral("Camera ") + QString::number(channel); }

  QString ConfigurationPath() const;
  QString DatabasePath() const;
  QString HostEventLogPath() const;
  QString KeyPath() const;
  QString SimulatorScenarioPath() const;
};

// The configuration file of the site (docs/configuration.md), for DVR rows
// with these config keys, one per DVR in order.
QString LoadConfigurationText(const LoadSite& site, const std::vector<std::int32_t>& configKeys);
// The simulator's scenario: every DVR knows the site's login.
QString LoadSimulatorScenario(const LoadSite& site);
// Makes the folder's key, host database (a DVR row with 16 named cameras and
// one login per DVR), configuration file and simulator scenario; the config
// keys of the DVR rows. Raises a Failure that says what went wrong.
std::vector<std::int32_t> CreateLoadSite(LoadSite& site);

}  // namespace vistrand::load
