#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <optional>

#include "support/ReservedPort.h"

namespace vistrand::test {

// A PostgreSQL primary and a streaming standby of it, made for one test from
// the server's own programs (VISTRAND_TEST_PG_BIN, else the newest
// /usr/lib/postgresql/*/bin, as scripts/test finds them): the primary by
// initdb in a temporary folder, the standby by pg_basebackup -R from it, each
// on a loopback port of its own and started with pg_ctl. Commits wait for the
// standby (synchronous_standby_names on the primary's command line, so that
// the promoted standby does not wait for one itself). Run as the postgres
// user when the test runs as root. Both are stopped at the end.
class PostgresReplicaPair {
 public:
  PostgresReplicaPair();
  ~PostgresReplicaPair();
  PostgresReplicaPair(const PostgresReplicaPair&) = delete;
  PostgresReplicaPair& operator=(const PostgresReplicaPair&) = delete;

  // Why there are no PostgreSQL programs ("" when there are): the test is skipped, or fails in CI.
  const QString& unavailable() const { return unavailable_; }
  // Why the pair could not be made although the programs were there ("" when it was made).
  const QString& problem() const { return problem_; }

  quint16 primaryPort() const { return primaryPort_->port(); }
  quint16 standbyPort() const { return standbyPort_->port(); }
  // Both servers, the one that takes writes chosen by libpq: what a site's configuration holds.
  QString connectionString() const;
  // One server alone, for the test's own look at it.
  QString serverString(quint16 port) const;

  // The primary ended: stopped in order (fast shutdown), or killed with SIGKILL.
  enum class End { Stop, Kill };
  bool EndPrimary(End how);
  bool StopStandby();
  bool StartStandby();
  // pg_ctl promote, waiting until the standby takes writes.
  bool PromoteStandby();

  // The first value the query gives on one server alone; nothing when it fails.
  std::optional<QString> ValueOn(quint16 port, const QString& sql) const;

  // What the servers and the programs said, for a failure's message.
  QString Logs() const;

 private:
  bool Run(const QString& program, const QStringList& arguments, int timeoutMs = 60000);
  bool Start(const QString& data, quint16 port, const QString& extraOptions);
  QString dataOf(const char* name) const;

  QTemporaryDir folder_;
  QString bin_;
  bool asPostgres_ = false;
  std::unique_ptr<ReservedPort> primaryPort_ = std::make_unique<ReservedPort>();
  std::unique_ptr<ReservedPort> standbyPort_ = std::make_unique<ReservedPort>();
  QStringList started_;  // data folders of servers that may be running
  QString unavailable_;
  QString problem_;
  QString said_;  // what the programs wrote
};

}  // namespace vistrand::test

// Skips (outside CI) or fails (CI=true) a test without the PostgreSQL programs;
// fails it when the pair could not be made.
#define VISTRAND_REQUIRE_REPLICA_PAIR(pair)                                    \
  do {                                                                         \
    if (!(pair).unavailable().isEmpty()) {                                     \
      if (qgetenv("CI") == "true") FAIL() << qPrintable((pair).unavailable()); \
      GTEST_SKIP() << qPrintable((pair).unavailable());                        \
    }                                                                          \
    ASSERT_TRUE((pair).problem().isEmpty()) << qPrintable((pair).problem());   \
  } while (false)
