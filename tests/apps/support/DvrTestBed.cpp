/*
 * Builds the surroundings in a fixed order: the database with its DVR row, cameras and login
 * first, then the simulator with the same login, then the encryption object that turns the stored
 * password back into clear text. The key of the DVR row and the port the simulator listens on are
 * known only after that, and sCommands() puts both into the array that configuration() hands to
 * the host.
 */
#include "support/DvrTestBed.h"

#include "com/ComponentFactory.h"
#include "com/Decryption.h"
#include "com/HostObject.h"
#include "hostdb/DatabaseAdministration.h"

namespace vistrand::test {
namespace {

// Undoes the "enc:" prefix, so "enc:abc" gives "abc"; text without the prefix gives a null string.
struct StandInEncryption : HostObject {
  QVariant Decrypt(const QString& text) override {
    return text.startsWith(QStringLiteral("enc:")) ? text.mid(4) : QString();
  }
};

}  // namespace

DvrTestBed::DvrTestBed() {
  DatabaseAdministration::InitializeDatabase(connectionString_);
  DatabaseAdministration database(connectionString_);
  dvrConfigKey_ =
      database.AddDvr(QStringLiteral("127.0.0.1"), QStringLiteral("Test DVR"), QStringLiteral("A1"));
  // Camera numbers run from 0 to 15 but names and codes count from 1, so camera 0 is "Camera 1"
  // with "A11" and camera 15 is "Camera 16" with "A116".
  for (int camera = 0; camera < 16; ++camera)
    database.AddCamera(dvrConfigKey_, camera, QStringLiteral("Camera %1").arg(camera + 1),
                       QStringLiteral("A1%1").arg(camera + 1));
  database.AddUser(dvrConfigKey_, QString::fromLatin1(kUser),
                   QStringLiteral("enc:") + QString::fromLatin1(kPassword));
  DvrSimulatorSettings settings;
  settings.logicalName = QStringLiteral("Vistrand-0");
  settings.users = {{QString::fromLatin1(kUser), QString::fromLatin1(kPassword)}};
  settings.keepAliveMs = 0;
  simulator_ = std::make_unique<DvrSimulator>(settings);
  // Port 0 lets the system pick a free port, which sCommands() then reads back from the simulator.
  simulator_->listen(0);
  RegisterStandInEncryption();
}

void DvrTestBed::RegisterStandInEncryption() {
  ComponentFactory::Register(kEncryptionProgId, [] { return std::make_shared<StandInEncryption>(); });
}

QStringList DvrTestBed::sCommands(quint16 listenPort) const {
  const QString dvrPort = QString::number(simulator_->port());
  // Entries are told apart by position alone, so the empty ones must stay in place; the last one
  // is the key of the row added in the constructor.
  return {QStringLiteral("Tarsen"),
          QStringLiteral("127.0.0.1"),
          dvrPort,
          dvrPort,
          QString::number(listenPort),
          QStringLiteral("0"),
          QStringLiteral("0"),
          QStringLiteral("Test DVR"),
          QStringLiteral("A1"),
          QString(),
          QString(),
          QStringLiteral("0"),
          QStringLiteral("60"),
          QString(),
          QStringLiteral("1"),
          QString(),
          QString(),
          QString::number(dvrConfigKey_)};
}

host::HostConfiguration DvrTestBed::configuration(quint16 listenPort) const {
  host::HostConfiguration configuration;
  configuration.databaseConnection = connectionString_;
  configuration.closeTimeoutSeconds = 30;
  configuration.dvrs.push_back({QStringLiteral("dvr.test"), sCommands(listenPort)});
  return configuration;
}

}  // namespace vistrand::test
