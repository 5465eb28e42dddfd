/*
 * Checks that registering the product's components does not make the factory accept a ProgID that
 * nobody registered.
 */
#include "components/ProductComponents.h"

#include <gtest/gtest.h>

#include "com/ComponentFactory.h"

namespace vistrand {
namespace {

TEST(ProductComponentsTest, UnknownProgIdFailsToCreate) {
  RegisterProductComponents();
  EXPECT_ANY_THROW(ComponentFactory::Create(QStringLiteral("No.SuchComponent")));
}

}  // namespace
}  // namespace vistrand
