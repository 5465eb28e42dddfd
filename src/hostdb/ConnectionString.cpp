/*
 * Sorts a connection string into SQLite, PostgreSQL or neither. Parse tests the sqlite: prefix
 * itself and leaves the judgement of other text to libpq's own parser. Along the way it collects
 * the password for masking and builds a text for logs from a fixed list of keywords.
 */
#include "hostdb/ConnectionString.h"

#include <libpq-fe.h>

#include <QDir>
#include <QStringList>

#include "foundation/ProgramFolder.h"

namespace vistrand {
namespace {

const QString kSqlitePrefix = QStringLiteral("sqlite:");

const QString kNoBackend = QStringLiteral(
    "the connection string names no database backend (expected sqlite:PATH, postgresql://... or "
    "host=... dbname=...)");

bool IsPostgreSqlUri(const QString& text) {
  return text.startsWith(QStringLiteral("postgresql://")) || text.startsWith(QStringLiteral("postgres://"));
}

// The libpq options of a PostgreSQL string, or false when libpq refuses it.
// libpq's own message is not kept: it may quote a piece of the password.
bool ParsePostgreSql(const QString& text, QString& safeText, QString& password) {
  char* error = nullptr;
  PQconninfoOption* options = PQconninfoParse(text.toUtf8().constData(), &error);
  // libpq allocates the message, so it has to be freed even though it is not used.
  if (error) PQfreemem(error);
  if (!options) return false;
  static const QStringList kShownKeywords = {QStringLiteral("host"), QStringLiteral("hostaddr"),
                                             QStringLiteral("port"), QStringLiteral("dbname"),
                                             QStringLiteral("user")};
  QStringList shown(kShownKeywords.size());
  for (PQconninfoOption* option = options; option->keyword; ++option) {
    if (!option->val || !*option->val) continue;
    const QString keyword = QString::fromUtf8(option->keyword);
    const QString value = QString::fromUtf8(option->val);
    if (keyword == QStringLiteral("password")) password = value;
    const qsizetype position = kShownKeywords.indexOf(keyword);
    if (position >= 0) shown[position] = keyword + u'=' + value;
  }
  PQconninfoFree(options);
  shown.removeAll(QString());
  safeText = QStringLiteral("postgresql: ") + shown.join(u' ');
  return true;
}

}  // namespace

ConnectionString ConnectionString::Parse(const QString& text) {
  ConnectionString result;
  if (text.startsWith(kSqlitePrefix)) {
    const QString path = text.mid(kSqlitePrefix.size());
    if (path.isEmpty()) {
      result.problem_ = QStringLiteral("the sqlite: connection string names no file");
      return result;
    }
    result.kind_ = Kind::Sqlite;
    // An absolute path passes through unchanged apart from the cleaning. With the program folder
    // /opt/v, "sqlite:data/../host.db" becomes /opt/v/host.db.
    result.sqlitePath_ = QDir::cleanPath(QDir(ProgramFolder()).absoluteFilePath(path));
    result.safeText_ = kSqlitePrefix + result.sqlitePath_;
    return result;
  }
  // Anything else is for libpq to read: a URI, or the keyword form.
  if (!text.trimmed().isEmpty() && ParsePostgreSql(text, result.safeText_, result.password_)) {
    result.kind_ = Kind::PostgreSql;
    result.conninfo_ = text;
    return result;
  }
  // A result of Kind::None carries its problem text and nothing else.
  result.safeText_.clear();
  result.password_.clear();
  result.problem_ =
      IsPostgreSqlUri(text) ? QStringLiteral("the PostgreSQL connection string is not valid") : kNoBackend;
  return result;
}

}  // namespace vistrand
