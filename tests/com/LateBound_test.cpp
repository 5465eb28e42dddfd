/*
 * Checks that calling a member which a HostObject does not offer raises a Failure that names the
 * member and carries a source line. The first test runs a table of calls against the bare base
 * class and collects the reported lines in a set; the second pins the line to the place of the
 * raise.
 */
#include "com/LateBound.h"

#include <gtest/gtest.h>

#include <QSet>
#include <functional>

#include "com/HostObject.h"
#include "foundation/FailureTrap.h"

namespace vistrand {
namespace {

struct MemberCall {
  const char* member;
  std::function<void(HostObject&)> call;
};

// A host object that offers nothing fails every call like a late-bound call on
// a missing member, at the line of the member that was called.
TEST(LateBoundTest, EveryMemberNotOfferedFailsWithItsNameAndItsOwnLine) {
  QString sData2;
  const std::vector<MemberCall> calls{
      {"IDVR_Callback", [](HostObject& o) { o.IDVR_Callback(1, 2, QString(), 26); }},
      {"GetResourceString", [](HostObject& o) { o.GetResourceString(1); }},
      {"GRS", [](HostObject& o) { o.GRS(1, QString(), {}); }},
      {"ConnectionString", [](HostObject& o) { o.ConnectionString(); }},
      {"CallbackTarsen", [&](HostObject& o) { o.CallbackTarsen(0, QString(), sData2); }},
      {"Decrypt", [](HostObject& o) { o.Decrypt(QString()); }},
  };
  HostObject object;
  QSet<int> lines;
  for (const MemberCall& c : calls) {
    try {
      c.call(object);
      // Reached only if the call returned, which means that the base class accepted it.
      ADD_FAILURE() << c.member << " did not fail";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.description(), QStringLiteral("Object doesn't support this property or method: ") +
                                           QString::fromLatin1(c.member));
      EXPECT_GT(failure.line(), 0) << c.member;
      lines.insert(failure.line());
    }
  }
  // The set drops duplicates, so equal sizes mean that no two members reported the same line; a
  // shared helper that reported its own line would leave one entry.
  EXPECT_EQ(lines.size(), static_cast<qsizetype>(calls.size()));
}

TEST(LateBoundTest, TheRaiseCarriesTheCallersLine) {
  int caught = 0;
  // The raise has to stay exactly two lines below this one; inserting or removing a line between
  // them breaks the test.
  const int line = __LINE__ + 2;
  try {
    RaiseMemberNotOffered("Anything");
  } catch (const Failure& failure) {
    caught = failure.line();
  }
  EXPECT_EQ(caught, line);
}

}  // namespace
}  // namespace vistrand
