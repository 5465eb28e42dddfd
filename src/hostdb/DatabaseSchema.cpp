/*
 * Finds the SQL files of a backend and runs them, guarded by the schema version the database
 * records. InitializeSchema and UpgradeSchema read that version first, then locate the folder,
 * join the files into one script and hand it to ExecuteScript, so a refused version or an
 * unreadable file raises before any SQL of the script runs. CheckSchemaVersion makes the same
 * comparison without changing anything.
 */
#include "hostdb/DatabaseSchema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "foundation/FailureTrap.h"
#include "foundation/ProgramFolder.h"

namespace vistrand {
namespace {

QStringList CandidateFolders() {
  QStringList folders;
  const QString fromEnvironment = qEnvironmentVariable("VISTRAND_DB_FILES");
  if (!fromEnvironment.isEmpty()) folders << fromEnvironment;
  folders << JoinPath(ProgramFolder(), QStringLiteral("db"));
  // applicationDirPath needs an application object, so without one these two folders are left out.
  if (QCoreApplication::instance()) {
    const QString executableFolder = QCoreApplication::applicationDirPath();
    folders << JoinPath(executableFolder, QStringLiteral("db"))
            << JoinPath(executableFolder, QStringLiteral("../share/vistrand/db"));
  }
  // A program run from its build tree finds the files of the checkout it was built from; an installed
  // one never does, so that it cannot lean on a source tree that a site does not have.
  const QString buildTree = QDir(QStringLiteral(VISTRAND_BUILD_TREE)).canonicalPath();
  const QString executable = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
  // An empty buildTree (the folder does not exist) would leave just "/" as the prefix, which every
  // absolute path matches. The added slash keeps a sibling such as /src/build2 from passing for
  // /src/build.
  if (!buildTree.isEmpty() && executable.startsWith(buildTree + u'/'))
    folders << QStringLiteral(VISTRAND_SOURCE_DB);
  return folders;
}

QString ReadSchemaFile(const QString& folder, const QString& name) {
  QFile file(JoinPath(folder, name));
  if (!file.open(QIODevice::ReadOnly)) Raise(QStringLiteral("cannot read schema file ") + file.fileName());
  return QString::fromUtf8(file.readAll());
}

[[noreturn]] void RaiseOlderVersion(std::int32_t version) {
  Raise(QStringLiteral("the database has schema version %1; this program needs version %2: back it up, "
                       "then run vistrand db upgrade CONNECTION")
            .arg(version)
            .arg(kSchemaVersion));
}

[[noreturn]] void RaiseNewerVersion(std::int32_t version) {
  Raise(QStringLiteral("the database has schema version %1; this program knows version %2")
            .arg(version)
            .arg(kSchemaVersion));
}

QString Flavour(ConnectionString::Kind kind) {
  return kind == ConnectionString::Kind::Sqlite ? QStringLiteral("sqlite/") : QStringLiteral("postgresql/");
}

}  // namespace

void CheckSchemaVersion(DatabaseBackend& backend) {
  const std::int32_t version = backend.SchemaVersion();
  // Tested before the older-version check, because 0 is also below kSchemaVersion.
  if (version == 0) Raise(QStringLiteral("the database holds no Vistrand schema (see vistrand db init)"));
  if (version < kSchemaVersion) RaiseOlderVersion(version);
  if (version > kSchemaVersion) RaiseNewerVersion(version);
}

QString SchemaFolder() {
  for (const QString& folder : CandidateFolders()) {
    // Both flavours must be present, whichever backend is in use; a folder with only one is passed
    // over for the next candidate.
    if (QFileInfo::exists(JoinPath(folder, QStringLiteral("sqlite/schema.sql"))) &&
        QFileInfo::exists(JoinPath(folder, QStringLiteral("postgresql/schema.sql"))))
      return QDir::cleanPath(folder);
  }
  Raise(QStringLiteral("no folder holds the schema files (set VISTRAND_DB_FILES to the db folder)"));
}

void InitializeSchema(DatabaseBackend& backend, ConnectionString::Kind kind) {
  const std::int32_t version = backend.SchemaVersion();
  if (version > kSchemaVersion) RaiseNewerVersion(version);
  // The schema file creates missing tables only: run on an older version it would leave its tables as they
  // were.
  if (version != 0 && version < kSchemaVersion) RaiseOlderVersion(version);
  const QString folder = SchemaFolder();
  // Joined into one script so that tables and procedures are stored together or not at all. The
  // newline keeps the first statement of the second file off the last line of the first.
  backend.ExecuteScript(ReadSchemaFile(folder, Flavour(kind) + QStringLiteral("schema.sql")) + u'\n' +
                        ReadSchemaFile(folder, Flavour(kind) + QStringLiteral("procedures.sql")));
}

std::int32_t UpgradeSchema(DatabaseBackend& backend, ConnectionString::Kind kind) {
  const std::int32_t version = backend.SchemaVersion();
  if (version == 0) Raise(QStringLiteral("the database holds no Vistrand schema (see vistrand db init)"));
  if (version > kSchemaVersion) RaiseNewerVersion(version);
  const QString folder = SchemaFolder();
  // From version 1 the script gets upgrade-1-to-2.sql, then upgrade-2-to-3.sql; at version 3 the
  // loop adds nothing and only the procedures run.
  QString script;
  // Each step file takes the database one version further and records it.
  for (std::int32_t from = version; from < kSchemaVersion; ++from)
    script += ReadSchemaFile(folder,
                             Flavour(kind) + QStringLiteral("upgrade-%1-to-%2.sql").arg(from).arg(from + 1)) +
              u'\n';
  backend.ExecuteScript(script + ReadSchemaFile(folder, Flavour(kind) + QStringLiteral("procedures.sql")));
  return version;
}

}  // namespace vistrand
