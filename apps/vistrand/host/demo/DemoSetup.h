#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace vistrand::host {

// The demo's state folder and what it holds: the key file, the SQLite host
// database (one DVR, 16 named cameras, two logins with encrypted passwords)
// and the simulated DVR's own users. Made on the first run, reused after.
struct DemoState {
  QString folder;
  QString connectionString;  // "sqlite:demo.db", from the folder
  QString keyFile;
  std::int32_t dvrConfigKey = 0;
  QMap<QString, QString> dvrUsers;  // the simulated DVR's logins, user to password
  bool createdNow = false;
};

// VISTRAND_HOME when it is set, otherwise a folder of the user's own
// (~/.local/share/vistrand-demo), which then becomes VISTRAND_HOME.
QString DemoFolder();

// Creates what is missing and reads the rest; raises a Failure that says what went wrong.
DemoState PrepareDemoState(const QString& folder);

}  // namespace vistrand::host
