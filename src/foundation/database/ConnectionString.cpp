/*
 * Sorts a connection string into SQLite, PostgreSQL or neither, and keeps beside it a text fit for
 * logs. Parse tries the sqlite: prefix first, then the PostgreSQL forms, which libpq itself must
 * accept. A string that fails keeps its default kind and carries a problem text that does not
 * quote the input.
 */
#include "foundation/database/ConnectionString.h"

#include <libpq-fe.h>

#include <QDir>
#include <QStringList>

#include "foundation/ProgramFolder.h"

namespace vistrand {
namespace {

const QString kSqlitePrefix = QStringLiteral("sqlite:");

bool LooksLikePostgreSql(const QString& text) {
  if (text.startsWith(QStringLiteral("postgresql://")) || text.startsWith(QStringLiteral("postgres://")))
    return true;
  // Keyword form: starts with "keyword =".
  const QString trimmed = text.trimmed();
  // What stands before the first equals sign must be a single word: "host = db" passes with
  // "host", while "=db" and "my host=db" do not.
  const qsizetype equals = trimmed.indexOf(u'=');
  if (equals <= 0) return false;
  for (const QChar c : trimmed.left(equals).trimmed()) {
    if (!(c.isLetterOrNumber() || c == u'_')) return false;
  }
  return true;
}

// The libpq options of a PostgreSQL string, or false when libpq refuses it.
// libpq's own message is not kept: it may quote a piece of the password.
bool ParsePostgreSql(const QString& text, QString& safeText, QString& password) {
  char* error = nullptr;
  PQconninfoOption* options = PQconninfoParse(text.toUtf8().constData(), &error);
  // libpq allocates both the message and the option array, so each has to be freed with its own
  // libpq call.
  if (error) PQfreemem(error);
  if (!options) return false;
  QStringList shown;
  static const QStringList kShownKeywords = {QStringLiteral("host"), QStringLiteral("hostaddr"),
                                             QStringLiteral("port"), QStringLiteral("dbname"),
                                             QStringLiteral("user")};
  for (PQconninfoOption* option = options; option->keyword; ++option) {
    // libpq lists every option it knows, set or not; those without a value are passed over.
    if (!option->val || !*option->val) continue;
    const QString keyword = QString::fromUtf8(option->keyword);
    const QString value = QString::fromUtf8(option->val);
    // The password goes out separately, so that callers can mask it in other texts; the safe text
    // takes only the listed keywords.
    if (keyword == QStringLiteral("password")) password = value;
    if (kShownKeywords.contains(keyword)) shown << keyword + u'=' + value;
  }
  PQconninfoFree(options);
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
    // A relative path counts from the program folder, not the working directory: with /opt/v as
    // that folder, sqlite:data/../a.db becomes /opt/v/a.db. An absolute path keeps its place.
    result.sqlitePath_ = QDir::cleanPath(QDir(ProgramFolder()).absoluteFilePath(path));
    result.safeText_ = kSqlitePrefix + result.sqlitePath_;
    return result;
  }
  if (LooksLikePostgreSql(text)) {
    if (!ParsePostgreSql(text, result.safeText_, result.password_)) {
      result.problem_ = QStringLiteral("the PostgreSQL connection string is not valid");
      return result;
    }
    result.kind_ = Kind::PostgreSql;
    result.conninfo_ = text;
    return result;
  }
  result.problem_ = QStringLiteral(
      "the connection string names no database backend (expected sqlite:PATH, postgresql://... or "
      "host=... dbname=...)");
  return result;
}

}  // namespace vistrand
