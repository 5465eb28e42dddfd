/*
 * Checks how GRS2() fetches texts from the product object held in Host(): the id alone asks for a
 * resource string, an id with a text asks for a formatted one. Without a product object the result
 * is empty and nothing is logged, while a failing object gives an empty result and a log line.
 */
#include "com/ResourceText.h"

#include <gtest/gtest.h>

#include "com/FakeHostObjects.h"
#include "com/HostReferences.h"
#include "support/ProgramFolderFixture.h"

namespace vistrand {
namespace {

class ResourceTextTest : public test::ProgramFolderFixture {
 protected:
  void TearDown() override {
    // Host() outlives a single test, so the object is dropped here to keep it from reaching the
    // next one.
    Host().oOrvinta.reset();
    ProgramFolderFixture::TearDown();
  }
};

TEST_F(ResourceTextTest, WithoutTheProductObjectTheTextIsEmpty) {
  Host().oOrvinta.reset();
  EXPECT_EQ(GRS2(5001), QString());
  EXPECT_EQ(GRS2(5001, QStringLiteral("text"), {QStringLiteral("a")}), QString());
  EXPECT_TRUE(mainLogLines().isEmpty());
}

TEST_F(ResourceTextTest, ResourceStringOrFormattedText) {
  Host().oOrvinta = std::make_shared<test::FakeProduct>();
  EXPECT_EQ(GRS2(5001), QStringLiteral("resource 5001"));
  // The fake joins id, text and further texts with colons and bars instead of formatting, so the
  // placeholders survive and show that the arguments arrived unchanged.
  EXPECT_EQ(GRS2(5002, QStringLiteral("Camera %1 on %2"), {QStringLiteral("3"), QStringLiteral("Gate")}),
            QStringLiteral("5002:Camera %1 on %2:3|Gate"));
}

TEST_F(ResourceTextTest, AProductObjectWithoutTheMembersIsALoggedFailure) {
  Host().oOrvinta = std::make_shared<HostObject>();
  EXPECT_EQ(GRS2(5001), QString());
  EXPECT_EQ(GRS2(5001, QStringLiteral("text")), QString());
  const QStringList lines = mainLogLines();
  // One line for each of the two calls, in call order; the assertion guards the indexing below.
  ASSERT_EQ(lines.size(), 2);
  EXPECT_TRUE(lines[0].contains(QStringLiteral("??? modAllConst, GRS2() ??? ERROR, Line: ")));
  EXPECT_TRUE(lines[0].endsWith(
      QStringLiteral(", Object doesn't support this property or method: GetResourceString")));
  EXPECT_TRUE(lines[1].endsWith(QStringLiteral("Object doesn't support this property or method: GRS")));
}

}  // namespace
}  // namespace vistrand
