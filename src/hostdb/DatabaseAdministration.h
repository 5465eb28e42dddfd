#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <utility>
#include <vector>

#include "hostdb/DatabaseConnection.h"
#include "hostdb/RecordSet.h"

namespace vistrand {

// Setting up and looking after a host database: the work behind the
// "vistrand db" tools. Every method raises a Failure that says what went wrong.
class DatabaseAdministration {
 public:
  // Creates the database (an SQLite file when it is missing) with the host
  // schema and its procedures, or brings the procedures of a database of this
  // version up to date, keeping every row. Returns where the database is.
  static QString InitializeDatabase(const QString& connectionString);

  // Brings an existing host database of an older schema version to this
  // program's, keeping every row (all or nothing), and its procedures up to
  // date. Returns the version it had.
  static std::int32_t UpgradeDatabase(const QString& connectionString);

  // Opens an existing host database.
  explicit DatabaseAdministration(const QString& connectionString);

  // Adds a DVR configuration row and returns its ID; refused, saying why,
  // when another DVR has that IP (the host finds a DVR's row by its address).
  std::int32_t AddDvr(const QString& ip, const QString& name, const QString& globalAddressId);
  // Adds a camera of a DVR; cameraIndex counts from 0.
  void AddCamera(std::int32_t dvrId, int cameraIndex, const QString& name, const QString& globalAddressId);
  // Adds a free login of a DVR; the password as stored, already encrypted.
  void AddUser(std::int32_t dvrId, const QString& userName, const QString& encryptedPassword);
  // Marks a taken login free again (after a server that held it was stopped
  // without giving it back). False when the DVR has no such login.
  bool ReleaseUser(std::int32_t dvrId, const QString& userName);
  // Removes a DVR with its cameras and logins (its alarm rows stay), all in
  // one statement; refused, saying why, while a live host holds one of its
  // logins (taken, lease not lapsed) or when there is no such DVR.
  void RemoveDvr(std::int32_t dvrId);
  // Gives a DVR another name.
  void RenameDvr(std::int32_t dvrId, const QString& name);
  // Removes a camera of a DVR; cameraIndex counts from 0.
  void RemoveCamera(std::int32_t dvrId, int cameraIndex);
  // Removes a login of a DVR; refused while a live host holds it.
  void RemoveUser(std::int32_t dvrId, const QString& userName);
  // Stores another password of a login, already encrypted.
  void SetPassword(std::int32_t dvrId, const QString& userName, const QString& encryptedPassword);
  // The DVRs with their cameras and logins (never passwords), one line each.
  QStringList Listing();

  // What a host finds for one DVR row: its address and its logins.
  struct DvrRowLookup {
    bool found = false;
    QString ip;
    int logins = 0;
    int free = 0;        // not taken, or taken with a lapsed lease
    QStringList takers;  // the holders of the logins taken
  };
  DvrRowLookup LookUpDvr(std::int32_t dvrId);

  const QString& Description() const { return connection_.Description(); }

 private:
  RecordSet Run(const QString& procedure, int cmdIndex,
                const std::vector<std::pair<QString, QVariant>>& values);
  bool HasDvr(std::int32_t dvrId);
  // "login NAME: taken since ..., holder ..." of each login of the DVR a live host holds.
  QStringList HeldLogins(std::int32_t dvrId, const QString& userName = {});

  DatabaseConnection connection_;
};

}  // namespace vistrand
