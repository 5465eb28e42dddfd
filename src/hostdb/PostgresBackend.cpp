/*
 * Runs stored functions on a PostgreSQL server and turns libpq's results and errors into
 * RecordSets and database failures. A call goes from ParameterNames, which reconnects if needed
 * and caches the declared names, to PreparedCall, which keeps one statement per parameter list,
 * and then to Execute or ExecuteBatch. The two caches belong to the current session and are
 * emptied when it is replaced. Server and libpq errors pass through RaiseFailure, which records
 * the SQLSTATE that Execute checks before trying a second time.
 */
#include "hostdb/PostgresBackend.h"

#include <QScopeGuard>
#include <optional>
#include <utility>

#include "dvrprotocol/PasswordMask.h"
#include "foundation/FailureTrap.h"
#include "hostdb/DatabaseErrors.h"
#include "watch/SiteWatch.h"

namespace vistrand {
namespace {

// libpq's type numbers of the columns read as numbers.
constexpr Oid kBoolOid = 16;
constexpr Oid kInt8Oid = 20;
constexpr Oid kInt2Oid = 21;
constexpr Oid kInt4Oid = 23;
constexpr Oid kFloat4Oid = 700;
constexpr Oid kFloat8Oid = 701;

// Maps an SQLSTATE to the host's error numbers. Exact codes are tested before the two-character
// classes they belong to, so the order matters: 23505 gives kIntegrityViolation while 23503 falls
// through to kConstraintViolation, and 22001 gives kDataOverflow while 22P02 gives
// kCannotConvertValue. A state that matches nothing becomes kCommandFailed.
std::int32_t FailureNumber(const QString& state) {
  if (state == QStringLiteral("23505")) return DatabaseError::kIntegrityViolation;
  // A read-only server or transaction refuses every write, as a read-only file does.
  if (state == QStringLiteral("25006")) return DatabaseError::kUnavailable;
  if (state == QStringLiteral("22001") || state == QStringLiteral("22003"))
    return DatabaseError::kDataOverflow;
  if (state.startsWith(QStringLiteral("22"))) return DatabaseError::kCannotConvertValue;
  if (state.startsWith(QStringLiteral("23"))) return DatabaseError::kConstraintViolation;
  if (state == QStringLiteral("42883")) return DatabaseError::kUnknownProcedure;
  // 57014, a cancelled statement, counts as busy; the 57P states below mean the server is going
  // away or not yet accepting sessions.
  if (state == QStringLiteral("40001") || state == QStringLiteral("40P01") ||
      state == QStringLiteral("55P03") || state == QStringLiteral("57014"))
    return DatabaseError::kBusy;
  if (state.startsWith(QStringLiteral("08")) || state.startsWith(QStringLiteral("57P")) ||
      state.startsWith(QStringLiteral("53")) || state.startsWith(QStringLiteral("58")) ||
      state.startsWith(QStringLiteral("XX")))
    return DatabaseError::kUnavailable;
  return DatabaseError::kCommandFailed;
}

// Results arrive in text format, so numbers are parsed here. Integers of each width become a
// 64-bit value, and a type not listed, such as numeric or a timestamp, stays text exactly as the
// server wrote it.
QVariant CellValue(const PGresult* result, int row, int column) {
  if (PQgetisnull(result, row, column)) return {};
  const char* text = PQgetvalue(result, row, column);
  switch (PQftype(result, column)) {
    case kBoolOid:
      return QVariant(text[0] == 't');
    case kInt2Oid:
    case kInt4Oid:
    case kInt8Oid:
      return QVariant(QByteArray(text).toLongLong());
    case kFloat4Oid:
    case kFloat8Oid:
      return QVariant(QByteArray(text).toDouble());
    default:
      return QVariant(QString::fromUtf8(text, PQgetlength(result, row, column)));
  }
}

// Copies everything out of the result, so the caller may clear it afterwards. A command that
// returns no rows gives an empty set with no columns.
RecordSet ToRecordSet(const PGresult* result) {
  QStringList columns;
  const int columnCount = PQnfields(result);
  for (int i = 0; i < columnCount; ++i) columns << QString::fromUtf8(PQfname(result, i));
  std::vector<RecordSet::Row> rows;
  const int rowCount = PQntuples(result);
  rows.reserve(static_cast<std::size_t>(rowCount));
  for (int r = 0; r < rowCount; ++r) {
    RecordSet::Row row;
    row.reserve(static_cast<std::size_t>(columnCount));
    for (int c = 0; c < columnCount; ++c) row.push_back(CellValue(result, r, c));
    rows.push_back(std::move(row));
  }
  return RecordSet(std::move(columns), std::move(rows));
}

}  // namespace

// Owns one PGresult.
class PostgresBackend::Result {
 public:
  explicit Result(PGresult* result) : result_(result) {}
  ~Result() { PQclear(result_); }
  // The source is left with a null pointer, which PQclear accepts, so the result is freed exactly
  // once.
  Result(Result&& other) noexcept : result_(std::exchange(other.result_, nullptr)) {}
  Result(const Result&) = delete;
  Result& operator=(const Result&) = delete;
  Result& operator=(Result&&) = delete;
  const PGresult* get() const { return result_; }

 private:
  PGresult* result_;
};

PostgresBackend::PostgresBackend(const QString& conninfo, QString password, CallLimits limits)
    : password_(std::move(password)), limits_(limits) {
  // Defaults come before dbname, so that the connection string can override
  // them; a limit that must hold whatever the string says comes after it.
  const QByteArray info = conninfo.toUtf8();
  const QByteArray connectTimeout = QByteArray::number(limits_.connectTimeoutSeconds);
  // libpq takes connect_timeout in seconds but tcp_user_timeout in milliseconds: a limit of 5
  // gives "5" and "5000". The byte arrays are named locals because the value list below keeps bare
  // pointers into them.
  const QByteArray userTimeout = QByteArray::number(limits_.connectTimeoutSeconds * 1000);
  std::vector<const char*> keywords = {
      "connect_timeout",  "fallback_application_name", "keepalives_idle", "keepalives_interval",
      "keepalives_count", "tcp_user_timeout",          "dbname"};
  std::vector<const char*> values = {connectTimeout.constData(), "vistrand",      "10", "5", "3",
                                     userTimeout.constData(),    info.constData()};
  if (limits_.overrideConnectTimeout) {
    keywords.push_back("connect_timeout");
    values.push_back(connectTimeout.constData());
  }
  keywords.push_back(nullptr);
  values.push_back(nullptr);
  // The final 1 makes libpq expand dbname as a whole connection string. When a keyword occurs more
  // than once, the later value wins, which is what gives the order of the list its meaning.
  conn_ = PQconnectdbParams(keywords.data(), values.data(), 1);
  // A failed attempt still returns a connection object; null means there was no memory for one.
  // The message belongs to that object, so it is copied before PQfinish frees it.
  if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
    const QString message =
        conn_ ? QString::fromUtf8(PQerrorMessage(conn_)).simplified() : QStringLiteral("out of memory");
    PQfinish(conn_);
    conn_ = nullptr;
    RaiseDatabaseFailure(DatabaseError::kUnavailable, Masked(message));
  }
  // Without a processor of its own, libpq prints the server's notices to stderr.
  PQsetNoticeProcessor(
      conn_, [](void*, const char*) {}, nullptr);
  // A session that cannot be prepared leaves no connection open behind it.
  auto closing = qScopeGuard([this] {
    PQfinish(conn_);
    conn_ = nullptr;
  });
  // When a constructor throws, the destructor does not run, so the guard above has to close the
  // connection if this step fails.
  PrepareSession();
  closing.dismiss();
}

PostgresBackend::~PostgresBackend() { PQfinish(conn_); }

QString PostgresBackend::Masked(const QString& text) const { return MaskPassword(text, password_); }

// Applies the settings that live in the server session. They are lost when the connection is
// reset, so EnsureConnected calls this again just as the constructor does.
void PostgresBackend::PrepareSession() {
  // PQsetClientEncoding returns 0 on success. The conversions in this class read and write UTF-8
  // and rely on this setting.
  if (PQsetClientEncoding(conn_, "UTF8") != 0) RaiseFailure(nullptr);
  // Date-times are read and written month first, and come back in ISO form.
  Run("SET datestyle TO 'ISO, MDY'", {}, {});
  // The same round trip asks whether the server is a standby, for a server too old to report it.
  const Result session = Run("SELECT set_config('statement_timeout', $1, false), pg_is_in_recovery()",
                             {QByteArray::number(limits_.statementTimeoutMs)}, {false});
  inRecoveryAtConnect_ = QByteArray(PQgetvalue(session.get(), 0, 1)) == "t";
  ShowServer();
}

bool PostgresBackend::InRecovery() const {
  // Servers from version 14 on report it, and report it again when a promotion ends it.
  const char* hotStandby = PQparameterStatus(conn_, "in_hot_standby");
  // A null parameter status means the server does not report it, and the answer taken when the
  // session was prepared stands for the whole session.
  return hotStandby ? qstrcmp(hotStandby, "on") == 0 : inRecoveryAtConnect_;
}

// Remembers the role it reports in standby_, so that a later run can compare it with InRecovery
// and report again only after a change. A socket folder /tmp with port 5432 is shown as
// /tmp/.s.PGSQL.5432.
void PostgresBackend::ShowServer() {
  standby_ = InRecovery();
  const QString host = QString::fromUtf8(PQhost(conn_));
  const QString port = QString::fromUtf8(PQport(conn_));
  // A socket folder, an IPv6 address or a name (or IPv4 address) with the port.
  const QString address = host.startsWith(u'/') ? host + QStringLiteral("/.s.PGSQL.") + port
                          : host.contains(u':') ? u'[' + host + QStringLiteral("]:") + port
                                                : host + u':' + port;
  Watch().databaseServer.Reached(address, standby_ ? QStringLiteral("standby") : QStringLiteral("primary"));
}

// The local names and the server's statements must go together. Statement numbering starts again
// at 1 once the map is empty, and preparing vistrand_1 would fail if the server still had one.
void PostgresBackend::ForgetStatements() {
  statements_.clear();
  // Best effort: a session that cannot run it is lost anyway, and a new one has no statements.
  if (PQstatus(conn_) == CONNECTION_OK) PQclear(PQexec(conn_, "DEALLOCATE ALL"));
}

// PQstatus tells what libpq has already noticed and does not probe the server. A connection that
// drops unnoticed therefore fails the next call, and the call after that reconnects here.
void PostgresBackend::EnsureConnected() {
  if (PQstatus(conn_) == CONNECTION_OK) return;
  // The new session may reach another server or a changed schema, so the learned names are dropped
  // too.
  parameterNames_.clear();
  statements_.clear();  // a new session has none of them
  PQreset(conn_);
  if (PQstatus(conn_) != CONNECTION_OK)
    RaiseDatabaseFailure(DatabaseError::kUnavailable,
                         QStringLiteral("no connection to the database server: ") +
                             Masked(QString::fromUtf8(PQerrorMessage(conn_)).simplified()));
  PrepareSession();
}

// A null result means libpq itself failed, and the connection's message is used in place of the
// server's fields. A failure without an SQLSTATE counts as kUnavailable.
void PostgresBackend::RaiseFailure(const PGresult* result) {
  const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
  const char* primary = result ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
  const char* detail = result ? PQresultErrorField(result, PG_DIAG_MESSAGE_DETAIL) : nullptr;
  QString message =
      primary ? QString::fromUtf8(primary) : QString::fromUtf8(PQerrorMessage(conn_)).simplified();
  if (detail) message += QStringLiteral(" (") + QString::fromUtf8(detail) + u')';
  // Emptied when there is no state, so Execute does not compare this failure by the state of an
  // earlier one.
  lastState_ = state ? QByteArray(state) : QByteArray();
  std::int32_t number = state ? FailureNumber(QString::fromLatin1(state)) : DatabaseError::kUnavailable;
  // A broken connection outranks the reported state: whatever the server said last, the caller
  // learns that the database is out of reach.
  if (PQstatus(conn_) != CONNECTION_OK) number = DatabaseError::kUnavailable;
  RaiseDatabaseFailure(number, Masked(message));
}

// Runs one statement with text values for $1, $2 and so on, and raises unless it succeeds. nulls
// needs an entry for each value; a true entry sends SQL null in place of the text.
PostgresBackend::Result PostgresBackend::Run(const QByteArray& sql, const std::vector<QByteArray>& values,
                                             const std::vector<bool>& nulls) {
  std::vector<const char*> pointers;
  pointers.reserve(values.size());
  for (std::size_t i = 0; i < values.size(); ++i)
    pointers.push_back(nulls[i] ? nullptr : values[i].constData());
  Result result(PQexecParams(conn_, sql.constData(), static_cast<int>(pointers.size()), nullptr,
                             pointers.data(), nullptr, nullptr, 0));
  const ExecStatusType status = result.get() ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
  // Both statuses are successes: a SELECT gives PGRES_TUPLES_OK even with no rows, and a SET gives
  // PGRES_COMMAND_OK.
  if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) RaiseFailure(result.get());
  return result;
}

// Quotes a name for use in SQL text, where a bound value is not possible. Quoting also keeps the
// case, so the name has to match the catalog exactly: Foo becomes "Foo" and is not folded to foo.
QString PostgresBackend::Identifier(const QString& name) const {
  const QByteArray raw = name.toUtf8();
  char* escaped = PQescapeIdentifier(conn_, raw.constData(), static_cast<size_t>(raw.size()));
  if (!escaped)
    RaiseDatabaseFailure(DatabaseError::kCommandFailed, QStringLiteral("not a valid name: ") + name);
  const QString quoted = QString::fromUtf8(escaped);
  PQfreemem(escaped);
  return quoted;
}

QStringList PostgresBackend::ParameterNames(const QString& procedure) {
  EnsureConnected();
  if (const auto it = parameterNames_.constFind(procedure); it != parameterNames_.constEnd()) return *it;
  // One row per argument (or one empty row for a function without arguments);
  // no row when there is no such function.
  const Result result =
      Run("SELECT a.name, a.mode::text FROM pg_catalog.pg_proc p "
          "LEFT JOIN LATERAL unnest(p.proargnames, p.proargmodes) WITH ORDINALITY AS a(name, mode, position) "
          "ON true "
          "WHERE p.oid = to_regproc(quote_ident($1)) ORDER BY a.position",
          {procedure.toUtf8()}, {false});
  // to_regproc gives null for an unknown name and also for an overloaded one, so a function that
  // exists in several versions ends up here as well.
  if (PQntuples(result.get()) == 0)
    RaiseDatabaseFailure(DatabaseError::kUnknownProcedure,
                         QStringLiteral("Could not find stored procedure '") + procedure + u'\'');
  QStringList names;
  for (int row = 0; row < PQntuples(result.get()); ++row) {
    if (PQgetisnull(result.get(), row, 0)) continue;
    // The catalog stores no modes when all arguments are inputs, so a null mode reads as "i".
    const QString mode = PQgetisnull(result.get(), row, 1)
                             ? QStringLiteral("i")
                             : QString::fromUtf8(PQgetvalue(result.get(), row, 1));
    // Only "i" and "b" (in and inout) are kept; output arguments and result columns take no value
    // from the caller. The @ is the host's way of writing parameter names, and PreparedCall takes
    // it off again.
    if (mode == QStringLiteral("i") || mode == QStringLiteral("b"))
      names << u'@' + QString::fromUtf8(PQgetvalue(result.get(), row, 0));
  }
  // A function without arguments is cached as an empty list, which is still a hit on the next
  // call.
  parameterNames_.insert(procedure, names);
  return names;
}

// Finds or prepares the call. For procedure P with @a and @b the key is P, @a and @b joined by
// newlines, and the text is SELECT * FROM "P"("a" => $1, "b" => $2). The same parameters in
// another order make another statement, because $1 and $2 follow the caller's order.
QByteArray PostgresBackend::PreparedCall(const QString& procedure,
                                         const std::vector<BoundParameter>& parameters) {
  const QStringList declared = ParameterNames(procedure);
  QString key = procedure;
  for (const auto& parameter : parameters) key += u'\n' + parameter.name;
  if (const auto it = statements_.constFind(key); it != statements_.constEnd()) return *it;
  QString sql = QStringLiteral("SELECT * FROM ") + Identifier(procedure) + u'(';
  int position = 0;
  for (const auto& parameter : parameters) {
    // The comparison is case-sensitive, so names must already be spelled as the catalog declares
    // them.
    if (!declared.contains(parameter.name))
      RaiseDatabaseFailure(DatabaseError::kItemNotFound,
                           procedure + QStringLiteral(" has no parameter ") + parameter.name);
    if (position > 0) sql += QStringLiteral(", ");
    sql += Identifier(parameter.name.mid(1)) + QStringLiteral(" => $") + QString::number(++position);
  }
  sql += u')';
  // The map loses entries only by being emptied, so its size plus one is a number not yet used in
  // this session.
  const QByteArray name = "vistrand_" + QByteArray::number(statements_.size() + 1);
  const Result prepared(PQprepare(conn_, name.constData(), sql.toUtf8().constData(), position, nullptr));
  // The name is stored only after the server accepted the statement, so a failed attempt leaves
  // nothing in the map.
  if (!prepared.get() || PQresultStatus(prepared.get()) != PGRES_COMMAND_OK) RaiseFailure(prepared.get());
  statements_.insert(key, name);
  return name;
}

namespace {

// The pointers refer to the bytes in texts, so both must stay alive together until libpq has taken
// the values.
struct BoundValues {
  std::vector<QByteArray> texts;
  std::vector<const char*> pointers;
};

// An invalid QVariant becomes a null pointer, which libpq sends as SQL null, while an empty text
// keeps a pointer to "" and stays an empty text. The pointers are taken in a second pass, when all
// the texts are in place.
BoundValues ValuesOf(const std::vector<BoundParameter>& parameters) {
  BoundValues bound;
  bound.texts.reserve(parameters.size());
  for (const auto& parameter : parameters)
    bound.texts.push_back(parameter.value.isValid() ? parameter.value.toString().toUtf8() : QByteArray());
  for (std::size_t i = 0; i < parameters.size(); ++i)
    bound.pointers.push_back(parameters[i].value.isValid() ? bound.texts[i].constData() : nullptr);
  return bound;
}

// "cached plan must not change result type": the function was replaced under a kept statement.
const QByteArray kStalePlanState = "0A000";

// Failures after which a kept statement may no longer fit the function.
bool StatementIsStale(std::int32_t number) {
  // kCommandFailed is included because FailureNumber has no case for 0A000, so a stale plan
  // arrives under that number.
  return number == DatabaseError::kUnknownProcedure || number == DatabaseError::kCommandFailed;
}

}  // namespace

// PreparedCall comes first because it also restores a lost connection. On a stale plan the first
// attempt drops the kept statements and goes round again; the second attempt prepares afresh, and
// whatever it raises goes to the caller.
ProcedureOutcome PostgresBackend::Execute(const QString& procedure,
                                          const std::vector<BoundParameter>& parameters) {
  for (int attempt = 0;; ++attempt) {
    try {
      const QByteArray statement = PreparedCall(procedure, parameters);
      const BoundValues bound = ValuesOf(parameters);
      const Result result(PQexecPrepared(conn_, statement.constData(),
                                         static_cast<int>(bound.pointers.size()), bound.pointers.data(),
                                         nullptr, nullptr, 0));
      const ExecStatusType status = result.get() ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
      if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) RaiseFailure(result.get());
      ProcedureOutcome outcome;
      outcome.records = ToRecordSet(result.get());
      if (InRecovery() != standby_) ShowServer();  // promoted under this connection
      return outcome;
    } catch (const Failure& failure) {
      // The function may have been replaced with other parameters: learn them afresh next time.
      if (failure.number() == DatabaseError::kUnknownProcedure) parameterNames_.remove(procedure);
      // This has to happen before the second attempt, which would otherwise find the same stale
      // statement under its key.
      if (StatementIsStale(failure.number())) ForgetStatements();
      // A function replaced with another row type: its statement is prepared afresh, once.
      if (attempt == 0 && lastState_ == kStalePlanState) continue;
      throw;
    }
  }
}

// Does nothing when no transaction is open or the connection is gone, since the server then rolls
// back by itself.
void PostgresBackend::RollBackOpenTransaction() {
  if (PQstatus(conn_) != CONNECTION_OK || PQtransactionStatus(conn_) == PQTRANS_IDLE) return;
  PQclear(PQexec(conn_, "ROLLBACK"));
}

// Runs the calls in one transaction, so either all take effect or none does. The answers come back
// in the order of runs, one set for each, and an empty list returns without touching the
// connection.
std::vector<RecordSet> PostgresBackend::ExecuteBatch(const QString& procedure,
                                                     const std::vector<std::vector<BoundParameter>>& runs) {
  std::vector<RecordSet> records(runs.size());
  if (runs.empty()) return records;
  EnsureConnected();
  std::vector<QByteArray> statements;
  statements.reserve(runs.size());
  try {
    // Done before the pipeline starts, because PQprepare waits for its answer and libpq refuses
    // such calls in pipeline mode.
    for (const auto& parameters : runs) statements.push_back(PreparedCall(procedure, parameters));
  } catch (const Failure& failure) {
    if (StatementIsStale(failure.number())) ForgetStatements();
    throw;
  }
  // One round trip for the whole transaction: every call is sent before any answer is read.
  if (PQenterPipelineMode(conn_) != 1) RaiseFailure(nullptr);
  bool sent = PQsendQueryParams(conn_, "BEGIN", 0, nullptr, nullptr, nullptr, nullptr, 0) == 1;
  for (std::size_t i = 0; sent && i < runs.size(); ++i) {
    // libpq copies the values into its send buffer, so they may go at the end of each round.
    const BoundValues bound = ValuesOf(runs[i]);
    sent = PQsendQueryPrepared(conn_, statements[i].constData(), static_cast<int>(bound.pointers.size()),
                               bound.pointers.data(), nullptr, nullptr, 0) == 1;
  }
  sent = sent && PQsendQueryParams(conn_, "COMMIT", 0, nullptr, nullptr, nullptr, nullptr, 0) == 1;
  sent = sent && PQpipelineSync(conn_) == 1;
  // The first failure's result is kept to be raised once the pipeline is read to its end.
  std::optional<Result> firstFailure;
  bool synced = false;
  std::size_t query = 0;  // BEGIN, then the runs from 1, then COMMIT
  // With two runs, query is 0 for BEGIN, 1 and 2 for the runs and 3 for COMMIT, so the runs fill
  // records[0] and records[1]. A null result closes one query and moves the count on; on a dead
  // connection null would come back without end, hence the status check.
  while (sent && !synced) {
    PGresult* raw = PQgetResult(conn_);
    if (!raw) {
      if (PQstatus(conn_) != CONNECTION_OK) break;
      ++query;
      continue;  // the end of one query's results
    }
    Result result(raw);
    // After a failure the server skips the queries up to the sync, and they come back as
    // PGRES_PIPELINE_ABORTED. These match no branch below, so the first real error is the one
    // kept.
    const ExecStatusType status = PQresultStatus(raw);
    if (status == PGRES_PIPELINE_SYNC)
      synced = true;
    else if (status == PGRES_FATAL_ERROR && !firstFailure)
      firstFailure.emplace(std::move(result));
    else if (status == PGRES_TUPLES_OK && query >= 1 && query <= runs.size())
      records[query - 1] = ToRecordSet(raw);
  }
  PQexitPipelineMode(conn_);
  // Reaching the sync without a failure means that COMMIT succeeded too.
  if (!firstFailure && synced) {
    if (InRecovery() != standby_) ShowServer();  // promoted under this connection
    return records;
  }
  // A failed run makes the server skip the COMMIT, which leaves the transaction open in its failed
  // state; later calls on this connection would be refused until it is rolled back.
  RollBackOpenTransaction();
  try {
    RaiseFailure(firstFailure ? firstFailure->get() : nullptr);
  } catch (const Failure& failure) {
    // There is no second attempt here: the statements are dropped so that the caller's next batch
    // prepares them afresh.
    if (StatementIsStale(failure.number())) ForgetStatements();
    throw;
  }
}

void PostgresBackend::ExecuteScript(const QString& script) {
  EnsureConnected();
  // One query text of several statements runs as one transaction.
  const Result result(PQexec(conn_, script.toUtf8().constData()));
  // PQexec stops at the first failing statement and returns the last result, so one check covers
  // the whole script.
  const ExecStatusType status = result.get() ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
  if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) RaiseFailure(result.get());
  // The script may have replaced functions, so their parameters are looked up again.
  parameterNames_.clear();
}

// Returns the highest version recorded, or 0 when the table is missing or empty. The table is
// looked for first because selecting from a missing one would raise a failure.
std::int32_t PostgresBackend::SchemaVersion() {
  EnsureConnected();
  const Result exists = Run("SELECT to_regclass('schema_version') IS NOT NULL", {}, {});
  if (QByteArray(PQgetvalue(exists.get(), 0, 0)) != "t") return 0;
  const Result version = Run("SELECT coalesce(max(version), 0) FROM schema_version", {}, {});
  return QByteArray(PQgetvalue(version.get(), 0, 0)).toInt();
}

}  // namespace vistrand
