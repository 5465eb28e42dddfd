/*
 * Checks that DecryptData() creates the encryption object through the factory, passes it the text,
 * and turns failures into a log line plus an invalid QVariant. The fixture registers a creator
 * under the product's ProgID that hands out object_ or raises, depending on failCreation_, so a
 * test steers the outcome by setting these members before the call. The log is read from the
 * fixture's program folder.
 */
#include "com/Decryption.h"

#include <gtest/gtest.h>

#include "com/ComponentFactory.h"
#include "com/FakeHostObjects.h"
#include "support/ProgramFolderFixture.h"

namespace vistrand {
namespace {

class DecryptionTest : public test::ProgramFolderFixture {
 protected:
  void SetUp() override {
    ProgramFolderFixture::SetUp();
    // The creator captures the fixture and reads its members at call time, so a change to object_
    // takes effect without registering again.
    ComponentFactory::Register(kEncryptionProgId, [this]() -> ComObjectPtr {
      // Counted before the possible raise, so failed attempts count too.
      ++created_;
      if (failCreation_) Raise(QStringLiteral("ActiveX component can't create object: ") + kEncryptionProgId);
      return object_;
    });
  }
  void TearDown() override {
    ComponentFactory::Unregister(kEncryptionProgId);
    ProgramFolderFixture::TearDown();
  }

  std::shared_ptr<HostObject> object_ = std::make_shared<test::FakeEncryption>();
  bool failCreation_ = false;
  int created_ = 0;
};

TEST_F(DecryptionTest, EmptyTextGivesTheEmptyVariantAndCreatesNothing) {
  const QVariant result = DecryptData(QString());
  // An invalid QVariant differs from one that holds an empty string; callers can tell the two
  // apart.
  EXPECT_FALSE(result.isValid());
  EXPECT_EQ(created_, 0);
  EXPECT_TRUE(mainLogLines().isEmpty());
}

TEST_F(DecryptionTest, TextGoesThroughTheEncryptionObject) {
  // The fake reverses its input, so "terces" coming back as "secret" proves that the text went
  // through Decrypt.
  EXPECT_EQ(DecryptData(QStringLiteral("terces")), QVariant(QStringLiteral("secret")));
  EXPECT_EQ(created_, 1);
  EXPECT_TRUE(mainLogLines().isEmpty());
}

TEST_F(DecryptionTest, FailuresAreLoggedAndGiveTheEmptyVariant) {
  struct Case {
    const char* name;
    bool failCreation;
    std::shared_ptr<HostObject> object;
    const char* text;
    const char* description;
  };
  // The cases follow the steps of a call: creating the object, having one at all, finding Decrypt
  // on it, and Decrypt itself.
  const Case cases[] = {
      {"creation fails", true, nullptr, "x", "ActiveX component can't create object: Ashlock.Orvinta"},
      {"no object", false, nullptr, "x", "Object variable not set: Ashlock.Orvinta"},
      {"object without Decrypt", false, std::make_shared<HostObject>(), "x",
       "Object doesn't support this property or method: Decrypt"},
      {"Decrypt fails", false, std::make_shared<test::FakeEncryption>(), "bad", "Decryption failed"},
  };
  int logged = 0;
  for (const auto& c : cases) {
    failCreation_ = c.failCreation;
    object_ = c.object;
    EXPECT_FALSE(DecryptData(QString::fromLatin1(c.text)).isValid()) << c.name;
    const QStringList lines = mainLogLines();
    // The log keeps growing over the loop, so the expected size is 1, 2, 3, 4: exactly one new
    // line per failure. This is an assertion because last() below needs a line.
    ASSERT_EQ(lines.size(), ++logged) << c.name;
    EXPECT_TRUE(lines.last().contains(QStringLiteral("??? modAllConst, DecryptData() ??? ERROR, Line: ")))
        << c.name;
    EXPECT_TRUE(lines.last().endsWith(QStringLiteral(", ") + QString::fromLatin1(c.description)))
        << lines.last().toStdString();
  }
}

}  // namespace
}  // namespace vistrand
