#pragma once

#include <sqlite3.h>

#include <QString>
#include <QStringList>
#include <QVariant>

#include "hostdb/RecordSet.h"

namespace vistrand {

// One prepared SQLite statement, kept for reuse. Every run resets it, so a
// kept statement never holds a read transaction open.
class SqliteStatement {
 public:
  // Prepares exactly one statement; raises a database failure otherwise.
  SqliteStatement(sqlite3* db, const QString& sql);
  ~SqliteStatement();
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;

  // The statement's named parameters ("@Name"), in their order.
  const QStringList& ParameterNames() const { return parameterNames_; }
  bool HasParameter(const QString& name) const { return parameterNames_.contains(name); }

  // Binds value to the named parameter: null, integer, real or text.
  void Bind(const QString& name, const QVariant& value);
  // Steps to the end, collecting every row; the statement is reset afterwards.
  RecordSet Run();

 private:
  sqlite3* db_;
  sqlite3_stmt* statement_ = nullptr;
  QStringList parameterNames_;
};

}  // namespace vistrand
