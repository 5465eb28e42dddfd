/*
 * Prepares the folder that a load run works in, with a key, a filled host database, a
 * configuration file and a simulator scenario. CreateLoadSite drives the rest, and its order
 * matters: the key must exist before the password is encrypted, and the DVR rows must exist before
 * the configuration can quote their keys. The same password goes encrypted into the database and
 * in plain text into the scenario, so that service and simulator agree on the login.
 */
#include "load/LoadSite.h"

#include <sodium.h>

#include <QDir>
#include <QFile>

#include "components/encryption/EncryptionObject.h"
#include "components/encryption/KeyFile.h"
#include "dvrsim/DvrSimulatorCount.h"
#include "foundation/FailureTrap.h"
#include "foundation/ProgramFolder.h"
#include "hostdb/DatabaseAdministration.h"

namespace vistrand::load {
namespace {

constexpr int kCameras = 16;

// Permissions are narrowed to the owner between opening and writing, so the text, which for the
// scenario includes the password, is written only after that.
void WritePrivateFile(const QString& path, const QString& text) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
    Raise(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
  file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  if (file.write(text.toUtf8()) < 0)
    Raise(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
}

// Twelve random bytes become 16 Base64 characters with no padding. The URL alphabet has no spaces,
// so the result stays one word in the scenario's user line.
QString RandomPassword() {
  unsigned char bytes[12];
  randombytes_buf(bytes, sizeof bytes);
  return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(bytes), sizeof bytes)
                                 .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

}  // namespace

QString LoadSite::DvrAddress(int i) const { return LoopbackAddressAt(dvrBaseAddress, i); }
QString LoadSite::ConfigurationPath() const { return JoinPath(folder, QStringLiteral("vistrand.ini")); }
QString LoadSite::DatabasePath() const { return JoinPath(folder, QStringLiteral("host.db")); }
QString LoadSite::HostEventLogPath() const { return JoinPath(folder, QStringLiteral("HostEvents.log")); }
QString LoadSite::KeyPath() const { return JoinPath(folder, QStringLiteral("vistrand.key")); }
QString LoadSite::SimulatorScenarioPath() const {
  return JoinPath(folder, QStringLiteral("dvrsim-users.txt"));
}

// A repeated marker is filled by one arg call, so %3 puts the same port in command_port and
// live_port. DVR 2 gets section dvr.load2, address_id L2 and the workstation base port plus 2.
// There must be a key for each DVR, as at() throws when the list is too short.
QString LoadConfigurationText(const LoadSite& site, const std::vector<std::int32_t>& configKeys) {
  QString text = QStringLiteral(
                     "; Made by vistrand-load for %1 DVRs.\n"
                     "[database]\n"
                     "connection=\"sqlite:host.db\"\n"
                     "key_file=vistrand.key\n\n"
                     "[workstations]\n"
                     "listen_address=127.0.0.1\n"
                     "max_clients=128\n\n"
                     "[host]\n"
                     "close_timeout_seconds=%2\n"
                     "; the burst counts events in HostEvents.log: none renamed aside meanwhile\n"
                     "event_log_max_bytes=1073741824\n")
                     .arg(site.dvrs)
                     .arg(site.closeTimeoutSeconds);
  for (int i = 0; i < site.dvrs; ++i) {
    text += QStringLiteral(
                "\n[dvr.load%1]\n"
                "address=%2\n"
                "command_port=%3\n"
                "live_port=%3\n"
                "listen_port=%4\n"
                "index=%1\n"
                "name=%5\n"
                "address_id=L%1\n"
                "config_key=%6\n")
                .arg(i)
                .arg(site.DvrAddress(i))
                .arg(site.dvrPort)
                .arg(site.WorkstationPort(i))
                .arg(LoadSite::DvrName(i))
                .arg(configKeys.at(static_cast<std::size_t>(i)));
  }
  return text;
}

// Both values are filled in by one call, so a percent sign followed by a digit in the name is not
// taken for a marker.
QString LoadSimulatorScenario(const LoadSite& site) {
  return QStringLiteral("select all\nuser %1 %2\n").arg(site.userName, site.password);
}

std::vector<std::int32_t> CreateLoadSite(LoadSite& site) {
  if (!QDir().mkpath(site.folder)) Raise(QStringLiteral("cannot create the folder ") + site.folder);
  // Addresses count up from the base, so checking the last one covers the whole range before
  // anything is written to the database.
  if (site.DvrAddress(site.dvrs - 1).isEmpty())
    Raise(QStringLiteral("%1 DVRs do not fit the loopback addresses from %2")
              .arg(site.dvrs)
              .arg(site.dvrBaseAddress));
  // A password set by the caller is kept; a generated one is stored in site, where the caller can
  // read it afterwards.
  if (site.password.isEmpty()) site.password = RandomPassword();
  KeyFile::Create(site.KeyPath());
  const QString connection = QStringLiteral("sqlite:") + site.DatabasePath();
  DatabaseAdministration::InitializeDatabase(connection);
  DatabaseAdministration database(connection);
  const QString encrypted = EncryptionObject(site.KeyPath()).Encrypt(site.password);
  std::vector<std::int32_t> keys;
  for (int i = 0; i < site.dvrs; ++i) {
    const std::int32_t key =
        database.AddDvr(site.DvrAddress(i), LoadSite::DvrName(i), QStringLiteral("L") + QString::number(i));
    // Camera numbers in the database start at 0 but names at 1: camera 0 of DVR 0 is "Camera 1"
    // with the id L0-C1.
    for (int camera = 0; camera < kCameras; ++camera)
      database.AddCamera(key, camera, LoadSite::CameraName(camera + 1),
                         QStringLiteral("L%1-C%2").arg(i).arg(camera + 1));
    database.AddUser(key, site.userName, encrypted);
    // Pushed in DVR order, so keys[i] belongs to DVR i, as LoadConfigurationText expects.
    keys.push_back(key);
  }
  WritePrivateFile(site.ConfigurationPath(), LoadConfigurationText(site, keys));
  WritePrivateFile(site.SimulatorScenarioPath(), LoadSimulatorScenario(site));
  return keys;
}

}  // namespace vistrand::load
