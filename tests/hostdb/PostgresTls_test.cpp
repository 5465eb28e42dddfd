/*
 * Opens the host database with TLS settings that should work and with settings that should be
 * refused. The fixture skips unless a PostgreSQL server and the path of its CA are given, then
 * creates a scratch database whose connection string the tests extend with TLS options. Refusals
 * are judged by the text of the Failure, since that is what tells an operator which setting is
 * wrong.
 */
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <QProcess>
#include <QTemporaryDir>

#include "ScratchDatabase.h"
#include "foundation/FailureTrap.h"
#include "hostdb/DatabaseConnection.h"

namespace vistrand::test {
namespace {

// The host database over TLS, against the real PostgreSQL of scripts/test
// (ssl=on, a certificate for localhost and 127.0.0.1 from a CA made for the run).
class PostgresTlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ca_ = qEnvironmentVariable("VISTRAND_TEST_PG_CA");
    // Checked before the scratch database is created, because creating it needs the server.
    if (!ScratchDatabase::PostgresServer() || ca_.isEmpty())
      GTEST_SKIP() << "no PostgreSQL with TLS: scripts/test starts one (VISTRAND_TEST_PG_CA)";
    database_ = std::make_unique<ScratchDatabase>(DatabaseKind::PostgreSql);
    ASSERT_TRUE(database_->problem().isEmpty()) << database_->problem().toStdString();
  }
  // A CA of the test's own, which signed nothing the server holds.
  QString OtherCa() {
    // Key and certificate go into the temporary folder, which is deleted with the fixture.
    const QString key = dir_.filePath(QStringLiteral("other.key")),
                  cert = dir_.filePath(QStringLiteral("other.crt"));
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                   QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"),
                   QStringLiteral("1"), QStringLiteral("-subj"), QStringLiteral("/CN=not the site's CA"),
                   QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert});
    // Waiting must come first: the exit code and error output mean something only once openssl has
    // finished.
    EXPECT_TRUE(openssl.waitForFinished(30000));
    EXPECT_EQ(openssl.exitCode(), 0) << openssl.readAllStandardError().toStdString();
    return cert;
  }
  // The options come last because libpq keeps the last value of a repeated keyword, so a host
  // given here wins over one already in the string.
  QString With(const QString& options) const { return database_->connectionString() + u' ' + options; }

  QString ca_;
  QTemporaryDir dir_;
  std::unique_ptr<ScratchDatabase> database_;
};

TEST_F(PostgresTlsTest, VerifyFullWithTheSitesCaConnectsEncrypted) {
  for (const QString& host : {QStringLiteral("host=127.0.0.1"), QStringLiteral("host=localhost")}) {
    const QString text = With(QStringLiteral("sslmode=verify-full sslrootcert=") + ca_ + u' ' + host);
    DatabaseConnection connection;
    EXPECT_NO_THROW(connection.OpenOrFail(text)) << host.toStdString();
    // A second connection made directly with libpq, because PQsslInUse needs the raw handle.
    PGconn* raw = PQconnectdb(text.toUtf8().constData());
    EXPECT_EQ(PQstatus(raw), CONNECTION_OK) << PQerrorMessage(raw);
    EXPECT_EQ(PQsslInUse(raw), 1) << host.toStdString();
    // libpq requires PQfinish even when the connection attempt failed.
    PQfinish(raw);
  }
}

TEST_F(PostgresTlsTest, AServerTheCaDidNotSignIsRefusedWithAClearLine) {
  // In the last case hostaddr says where to connect and host is only the name compared with the
  // certificate, so the unresolvable name is never looked up and the refusal comes from the name
  // check.
  const struct {
    const char* what;
    QString options;
    const char* said;
  } cases[] = {
      {"another CA", QStringLiteral("sslmode=verify-full sslrootcert=") + OtherCa(),
       "certificate verify failed"},
      {"no CA file",
       QStringLiteral("sslmode=verify-full sslrootcert=") + dir_.filePath(QStringLiteral("none.crt")),
       "root certificate file"},
      {"a name the certificate does not hold",
       QStringLiteral("sslmode=verify-full host=vistrand.invalid hostaddr=127.0.0.1 sslrootcert=") + ca_,
       "does not match host name"},
  };
  for (const auto& c : cases) {
    DatabaseConnection connection;
    try {
      connection.OpenOrFail(With(c.options));
      // Records the failure without leaving the loop, so the remaining cases still run.
      ADD_FAILURE() << c.what << ": connected";
    } catch (const Failure& failure) {
      EXPECT_TRUE(failure.description().contains(QString::fromLatin1(c.said)))
          << c.what << ": " << failure.description().toStdString();
    }
  }
}

}  // namespace
}  // namespace vistrand::test
