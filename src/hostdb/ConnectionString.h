#pragma once

#include <QString>

namespace vistrand {

// A host connection string, read once: which backend it names and what that
// backend needs. Accepted forms:
//   "sqlite:PATH"            the embedded database file (a relative PATH is
//                             taken from the program folder);
//   "postgresql://…", "postgres://…"   a PostgreSQL URI;
//   "host=… dbname=…"        PostgreSQL's keyword form.
// Anything else names no backend.
class ConnectionString {
 public:
  enum class Kind { None, Sqlite, PostgreSql };

  static ConnectionString Parse(const QString& text);

  Kind kind() const { return kind_; }
  // The database file, absolute (SQLite).
  const QString& sqlitePath() const { return sqlitePath_; }
  // The text handed to libpq unchanged (PostgreSQL).
  const QString& conninfo() const { return conninfo_; }
  // The password the string carries, only for masking it in messages.
  const QString& password() const { return password_; }
  // What a log line may show: the backend and where the database is, never the password.
  const QString& safeText() const { return safeText_; }
  // Why the string names no backend (None).
  const QString& problem() const { return problem_; }

 private:
  Kind kind_ = Kind::None;
  QString sqlitePath_;
  QString conninfo_;
  QString password_;
  QString safeText_;
  QString problem_;
};

}  // namespace vistrand
