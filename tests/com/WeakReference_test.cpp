/*
 * Checks that WeakReference follows its target without owning it, and that use after the target is
 * gone raises a Failure instead of touching freed memory. Held() gives out an owning pointer,
 * which keeps the target alive for as long as the caller has it.
 */
#include "com/WeakReference.h"

#include <gtest/gtest.h>

namespace vistrand {
namespace {

struct Target {
  int calls = 0;
  int Call() { return ++calls; }
};

TEST(WeakReferenceTest, ReadsAsSetOnlyWhileItsTargetLives) {
  auto target = std::make_shared<Target>();
  WeakReference<Target> reference = target;
  ASSERT_TRUE(reference);
  EXPECT_EQ(reference->Call(), 1);
  EXPECT_EQ(reference.lock(), target);

  target.reset();  // the reference alone does not keep it
  EXPECT_FALSE(reference);
  EXPECT_TRUE(reference == nullptr);
  EXPECT_THROW(reference->Call(), Failure);
}

TEST(WeakReferenceTest, WhatItHandsOutKeepsTheTargetWhileItIsUsed) {
  auto target = std::make_shared<Target>();
  const WeakReference<Target> reference = target;
  const std::shared_ptr<Target> held = reference.Held(u"target");
  target.reset();  // its owner lets it go while a call is under way
  // The reference still reads as set because held is now the sole owner of the target.
  EXPECT_TRUE(reference);
  EXPECT_EQ(held->Call(), 1);
}

TEST(WeakReferenceTest, ADroppedReferenceIsUnsetThoughItsTargetLives) {
  const auto target = std::make_shared<Target>();
  // Runs once with a live target and once with none; after reset() both must behave alike.
  for (WeakReference<Target> reference : {WeakReference<Target>(target), WeakReference<Target>(nullptr)}) {
    reference.reset();
    EXPECT_FALSE(reference);
    EXPECT_THROW((void)reference.Held(), Failure);
    try {
      (void)reference.Held(u"oParent");
      ADD_FAILURE() << "an unset reference holds nothing";
    } catch (const Failure& failure) {
      // The name passed to Held() ends up in the message, so a failure tells which reference was
      // unset.
      EXPECT_EQ(failure.description(), QStringLiteral("Object variable not set: oParent"));
    }
  }
  EXPECT_EQ(target->calls, 0);
}

}  // namespace
}  // namespace vistrand
