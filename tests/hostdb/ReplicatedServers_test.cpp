/*
 * Checks how many servers a connection string names and whether its session attribute restricts
 * the choice to one that takes writes. Both libpq forms are covered, keyword pairs and URIs, along
 * with strings that must give no answer.
 */
#include "hostdb/ReplicatedServers.h"

#include <gtest/gtest.h>

namespace vistrand {
namespace {

// Only read-write and primary count as writable: any and prefer-standby can both end on a
// read-only server. A hostaddr list is counted when no host is given.
TEST(ReplicatedServersTest, CountsTheServersAndWhetherOnlyOneThatTakesWritesIsKept) {
  const struct {
    const char* connection;
    int servers;
    bool writableOnly;
  } cases[] = {
      {"host=db1 port=5432 dbname=vistrand", 1, false},
      {"dbname=vistrand", 1, false},
      {"host=db1,db2 port=5432,5433 dbname=vistrand", 2, false},
      {"host=db1,db2 dbname=vistrand target_session_attrs=read-write", 2, true},
      {"target_session_attrs=primary host=db1,db2,db3 dbname=vistrand", 3, true},
      {"host=db1,db2 target_session_attrs=any", 2, false},
      {"host=db1,db2 target_session_attrs=prefer-standby", 2, false},
      {"hostaddr=10.0.0.1,10.0.0.2 dbname=vistrand", 2, false},
      {"postgresql://db1:5432,db2:5432/vistrand?target_session_attrs=read-write", 2, true},
      {"postgres://db1,db2/vistrand", 2, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.connection);
    const auto servers = ServersNamedBy(QString::fromLatin1(c.connection));
    // Must stop the test here, as the next lines dereference the result.
    ASSERT_TRUE(servers);
    EXPECT_EQ(servers->count, c.servers);
    EXPECT_EQ(servers->writableOnly, c.writableOnly);
  }
}

TEST(ReplicatedServersTest, AStringOfNoPostgresServerNamesNone) {
  for (const char* connection : {"sqlite:host.db", "host=db1 port='unclosed", "nonsense"}) {
    SCOPED_TRACE(connection);
    EXPECT_FALSE(ServersNamedBy(QString::fromLatin1(connection)));
  }
}

}  // namespace
}  // namespace vistrand
