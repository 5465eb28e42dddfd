/*
 * Makes or reopens the state a demo run needs: folder, key file, SQLite database and the simulated
 * DVR's users. PrepareDemoState() goes by whether demo.db exists: without it, it makes logins,
 * writes them to the users file and seeds the database; with it, it reads the users back and
 * brings the database up to date. The same passwords are kept twice, plain in the users file and
 * encrypted in the database, so the two files belong together.
 */
#include "host/demo/DemoSetup.h"

#include <sodium.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include "components/encryption/EncryptionObject.h"
#include "components/encryption/KeyFile.h"
#include "foundation/FailureTrap.h"
#include "foundation/ProgramFolder.h"
#include "hostdb/DatabaseAdministration.h"
#include "hostdb/DatabaseConnection.h"

namespace vistrand::host {
namespace {

const QString kDatabaseFile = QStringLiteral("demo.db");
const QString kUsersFile = QStringLiteral("demo-dvr-users.ini");
const QString kKeyFile = QStringLiteral("vistrand.key");

// The index is the camera number, 0 to 15, and SeedDatabase() reads all 16 entries; a shorter list
// would leave null pointers at the end of the array.
const char* const kCameraNames[16] = {"Front Door",     "Lobby",       "Reception",  "Car Park North",
                                      "Car Park South", "Loading Bay", "Warehouse",  "Stairs East",
                                      "Stairs West",    "Lift Hall",   "Corridor 1", "Corridor 2",
                                      "Server Room",    "Roof",        "Back Gate",  "Perimeter"};

// A password for a simulated login, made at random on the first run.
QString RandomPassword() {
  // 12 bytes make 16 Base64 characters, so there is no padding to omit. The URL alphabet uses -
  // and _ in place of + and /.
  unsigned char bytes[12];
  randombytes_buf(bytes, sizeof bytes);
  return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(bytes), sizeof bytes)
                                 .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// The simulated DVR keeps its users in a file of its own, readable by this user only.
void WriteUsers(const QString& path, const QMap<QString, QString>& users) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
    Raise(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
  // The rights are narrowed while the file is still empty, before QSettings puts any password into
  // it.
  file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  file.close();
  QSettings settings(path, QSettings::IniFormat);
  settings.beginGroup(QStringLiteral("users"));
  for (auto it = users.cbegin(); it != users.cend(); ++it) settings.setValue(it.key(), it.value());
  settings.endGroup();
  // sync() writes at once, so that status() can tell a failed write.
  settings.sync();
  if (settings.status() != QSettings::NoError) Raise(QStringLiteral("cannot write ") + path);
}

QMap<QString, QString> ReadUsers(const QString& path) {
  QSettings settings(path, QSettings::IniFormat);
  QMap<QString, QString> users;
  settings.beginGroup(QStringLiteral("users"));
  for (const QString& user : settings.childKeys()) users.insert(user, settings.value(user).toString());
  // QSettings treats a file that doesn't exist as an empty one, so a lost users file ends up here
  // as well.
  if (users.isEmpty())
    Raise(QStringLiteral("%1 names no DVR users; remove demo.db to start afresh").arg(path));
  return users;
}

std::int32_t SeedDatabase(const QString& connectionString, const QMap<QString, QString>& users,
                          const QString& keyFile) {
  DatabaseAdministration::InitializeDatabase(connectionString);
  DatabaseAdministration database(connectionString);
  const std::int32_t dvr =
      database.AddDvr(QStringLiteral("127.0.0.1"), QStringLiteral("Demo DVR"), QStringLiteral("D100"));
  // Camera 0 gets the id D101 and camera 15 gets D116: the number plus one, padded to two digits.
  for (int camera = 0; camera < 16; ++camera)
    database.AddCamera(dvr, camera, QString::fromLatin1(kCameraNames[camera]),
                       QStringLiteral("D1%1").arg(camera + 1, 2, 10, QLatin1Char('0')));
  EncryptionObject encryption(keyFile);
  for (auto it = users.cbegin(); it != users.cend(); ++it)
    database.AddUser(dvr, it.key(), encryption.Encrypt(it.value()));
  return dvr;
}

// The demo's one DVR row, the DVR at 127.0.0.1.
std::int32_t ExistingDvr(const QString& connectionString) {
  DatabaseConnection connection;
  connection.OpenOrFail(connectionString);
  const ProcedureOutcome outcome = connection.Execute(
      QStringLiteral("usp_DVR_Config_Select"),
      {{QStringLiteral("@CmdIndex"), 15}, {QStringLiteral("@IP"), QStringLiteral("127.0.0.1")}});
  if (outcome.records.RowCount() == 0)
    Raise(QStringLiteral("the demo database holds no DVR at 127.0.0.1; remove demo.db to start afresh"));
  return outcome.records.Value(0, QStringLiteral("ID")).toInt();
}

}  // namespace

QString DemoFolder() {
  QString folder = qEnvironmentVariable("VISTRAND_HOME");
  // A variable that is set but empty counts as unset and is overwritten below.
  if (folder.isEmpty()) {
    folder = JoinPath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation),
                      QStringLiteral("vistrand-demo"));
    qputenv("VISTRAND_HOME", folder.toUtf8());
  }
  return folder;
}

DemoState PrepareDemoState(const QString& folder) {
  if (!QDir().mkpath(folder)) Raise(QStringLiteral("cannot create the folder ") + folder);
  DemoState state;
  state.folder = folder;
  state.connectionString = QStringLiteral("sqlite:") + kDatabaseFile;
  state.keyFile = JoinPath(folder, kKeyFile);
  // An existing key is kept, since the passwords in demo.db were encrypted with it.
  if (!QFileInfo::exists(state.keyFile)) KeyFile::Create(state.keyFile);
  const QString usersPath = JoinPath(folder, kUsersFile);
  if (!QFileInfo::exists(JoinPath(folder, kDatabaseFile))) {
    state.dvrUsers = {{QStringLiteral("operator1"), RandomPassword()},
                      {QStringLiteral("operator2"), RandomPassword()}};
    // The users file is written before demo.db is made. A run that stops in between leaves no
    // database, so the next one starts over with new passwords, which replace the old file.
    WriteUsers(usersPath, state.dvrUsers);
    state.dvrConfigKey = SeedDatabase(state.connectionString, state.dvrUsers, state.keyFile);
    state.createdNow = true;
  } else {
    state.dvrUsers = ReadUsers(usersPath);
    // A demo database of an earlier version is the demo's own: brought up to date, not refused.
    DatabaseAdministration::UpgradeDatabase(state.connectionString);
    // The DVR's key isn't kept outside the database, so later runs look the row up by its address.
    state.dvrConfigKey = ExistingDvr(state.connectionString);
    // Nothing else uses the demo's database: logins still marked taken were
    // left so by a run that was killed, and would keep this one from logging in.
    DatabaseAdministration database(state.connectionString);
    for (const QString& user : state.dvrUsers.keys()) database.ReleaseUser(state.dvrConfigKey, user);
  }
  return state;
}

}  // namespace vistrand::host
