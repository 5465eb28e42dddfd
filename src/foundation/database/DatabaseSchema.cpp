/*
 * Finds the schema files on disk, runs them against a database and checks the version a database
 * records. InitializeSchema serves new databases and those of the present version, while
 * CheckSchemaVersion is the stricter test, which also refuses a database without a schema.
 */
#include "foundation/database/DatabaseSchema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <source_location>

#include "foundation/FailureTrap.h"
#include "foundation/ProgramFolder.h"

namespace vistrand {
namespace {

QStringList CandidateFolders() {
  QStringList folders;
  const QString fromEnvironment = qEnvironmentVariable("VISTRAND_DB_FILES");
  if (!fromEnvironment.isEmpty()) folders << fromEnvironment;
  folders << JoinPath(ProgramFolder(), QStringLiteral("db"));
  // applicationDirPath needs an application object, so without one the folders beside the
  // executable are left out.
  if (QCoreApplication::instance()) {
    const QString executableFolder = QCoreApplication::applicationDirPath();
    folders << JoinPath(executableFolder, QStringLiteral("db"))
            << JoinPath(executableFolder, QStringLiteral("../share/vistrand/db"));
  }
  // A program run from its build tree finds the files of the checkout it was built from.
  const QFileInfo thisSource(QString::fromUtf8(std::source_location::current().file_name()));
  // The compiler may record a relative path, which would depend on the working directory, so only
  // an absolute one is used. From src/foundation/database, three levels up is the checkout's root.
  if (thisSource.isAbsolute())
    folders << QDir(thisSource.absolutePath()).absoluteFilePath(QStringLiteral("../../../db"));
  return folders;
}

QString ReadSchemaFile(const QString& folder, const QString& name) {
  QFile file(JoinPath(folder, name));
  if (!file.open(QIODevice::ReadOnly)) Raise(QStringLiteral("cannot read schema file ") + file.fileName());
  return QString::fromUtf8(file.readAll());
}

}  // namespace

void CheckSchemaVersion(DatabaseBackend& backend) {
  const std::int32_t version = backend.SchemaVersion();
  // Version 0 stands for no schema at all and gets its own message, which names the command that
  // creates one.
  if (version == 0) Raise(QStringLiteral("the database holds no Vistrand schema (see vistrand db init)"));
  if (version != kSchemaVersion)
    Raise(QStringLiteral("the database has schema version %1; this program knows version %2")
              .arg(version)
              .arg(kSchemaVersion));
}

QString SchemaFolder() {
  for (const QString& folder : CandidateFolders()) {
    // Both flavours must be there, whichever is needed, so a folder with only one is passed over
    // for the next candidate.
    if (QFileInfo::exists(JoinPath(folder, QStringLiteral("sqlite/schema.sql"))) &&
        QFileInfo::exists(JoinPath(folder, QStringLiteral("postgresql/schema.sql"))))
      return QDir::cleanPath(folder);
  }
  Raise(QStringLiteral("no folder holds the schema files (set VISTRAND_DB_FILES to the db folder)"));
}

void InitializeSchema(DatabaseBackend& backend, ConnectionString::Kind kind) {
  const std::int32_t version = backend.SchemaVersion();
  // Version 0 passes here, since a database without a schema is what this function fills.
  if (version > kSchemaVersion)
    Raise(QStringLiteral("the database has schema version %1; this program knows version %2")
              .arg(version)
              .arg(kSchemaVersion));
  const QString flavour =
      kind == ConnectionString::Kind::Sqlite ? QStringLiteral("sqlite/") : QStringLiteral("postgresql/");
  const QString folder = SchemaFolder();
  // Both files are read before anything runs, so a missing one raises with the database untouched.
  // The tables come before the procedures, and the newline keeps an unfinished last line of the
  // first file from running into the second.
  backend.ExecuteScript(ReadSchemaFile(folder, flavour + QStringLiteral("schema.sql")) + u'\n' +
                        ReadSchemaFile(folder, flavour + QStringLiteral("procedures.sql")));
}

}  // namespace vistrand
