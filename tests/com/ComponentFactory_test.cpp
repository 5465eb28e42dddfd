/*
 * Checks how the factory maps a ProgID to a creator function and what callers see when creation
 * goes wrong. The registrations are shared by the whole process, so the tests use one ProgID of
 * their own and the fixture removes it after each test. failureOf() turns a raised Failure into
 * its description, so that the failure cases compare plain strings.
 */
#include "com/ComponentFactory.h"

#include <gtest/gtest.h>

#include "com/FakeHostObjects.h"
#include "foundation/FailureTrap.h"

namespace vistrand {
namespace {

const QString kProgId = QStringLiteral("Test.ComponentFactory");

class ComponentFactoryTest : public ::testing::Test {
 protected:
  void TearDown() override { ComponentFactory::Unregister(kProgId); }

  static QString failureOf(const QString& progId) {
    try {
      ComponentFactory::Create(progId);
    } catch (const Failure& failure) {
      return failure.description();
    }
    // An empty string means that nothing was raised.
    return {};
  }
};

TEST_F(ComponentFactoryTest, CreatesANewObjectEachTime) {
  int created = 0;
  ComponentFactory::Register(kProgId, [&] {
    ++created;
    return std::make_shared<test::FakeEncryption>();
  });
  EXPECT_TRUE(ComponentFactory::IsRegistered(kProgId));
  const auto first = ComponentFactory::CreateAs<test::FakeEncryption>(kProgId);
  const auto second = ComponentFactory::CreateAs<test::FakeEncryption>(kProgId);
  ASSERT_TRUE(first && second);
  // Both objects are still held here, so differing pointers prove two objects and not one address
  // used twice.
  EXPECT_NE(first, second);
  EXPECT_EQ(created, 2);
}

TEST_F(ComponentFactoryTest, ProgIdsAreMatchedExactly) {
  ComponentFactory::Register(kProgId, [] { return std::make_shared<test::FakeEncryption>(); });
  EXPECT_FALSE(ComponentFactory::IsRegistered(kProgId.toLower()));
  EXPECT_EQ(failureOf(kProgId.toLower()),
            QStringLiteral("ActiveX component can't create object: ") + kProgId.toLower());
}

TEST_F(ComponentFactoryTest, CreationFailures) {
  EXPECT_EQ(failureOf(kProgId), QStringLiteral("ActiveX component can't create object: ") + kProgId);

  // An empty function counts as no creator: the failure is the same as for an unregistered ProgID.
  // Each registration below replaces the one before it.
  ComponentFactory::Register(kProgId, {});
  EXPECT_EQ(failureOf(kProgId), QStringLiteral("ActiveX component can't create object: ") + kProgId);

  // The return type is spelled out because the body only raises; it would otherwise be deduced as
  // void.
  ComponentFactory::Register(kProgId, []() -> ComObjectPtr { Raise(QStringLiteral("Out of memory")); });
  EXPECT_EQ(failureOf(kProgId), QStringLiteral("Out of memory"));

  // A creator that returns null is not a failure; the null reaches the caller, who has to check
  // for it.
  ComponentFactory::Register(kProgId, [] { return ComObjectPtr(); });
  EXPECT_EQ(ComponentFactory::Create(kProgId), nullptr);

  ComponentFactory::Register(kProgId, [] { return std::make_shared<test::FakeProduct>(); });
  EXPECT_EQ(ComponentFactory::CreateAs<test::FakeEncryption>(kProgId), nullptr);  // not that kind of object

  ComponentFactory::Unregister(kProgId);
  EXPECT_FALSE(ComponentFactory::IsRegistered(kProgId));
}

}  // namespace
}  // namespace vistrand
