/*
 * Encrypts passwords with a key file and checks that DecryptData gives them back, or logs why it
 * cannot. Encrypt is called on an object made with a key path, while DecryptData takes only the
 * text and depends on the key path last given to Register. That registration is shared state, so
 * the fixture sets it for every test and resets it afterwards. Failures come back as an invalid
 * QVariant with one line in the log.
 */
#include "components/encryption/EncryptionObject.h"

#include <gtest/gtest.h>

#include <QFile>

#include "com/ComponentFactory.h"
#include "com/Decryption.h"
#include "components/encryption/KeyFile.h"
#include "foundation/FailureTrap.h"
#include "support/ProgramFolderFixture.h"

namespace vistrand::test {
namespace {

const QString kDecryptFailure = QStringLiteral("??? modAllConst, DecryptData() ??? ERROR");

class EncryptionObjectTest : public ProgramFolderFixture {
 protected:
  void SetUp() override {
    ProgramFolderFixture::SetUp();
    keyPath_ = pathOf(QStringLiteral("vistrand.key"));
    KeyFile::Create(keyPath_);
    EncryptionObject::Register(keyPath_);
  }
  void TearDown() override {
    // Registering without a path takes the test's key path out again, so later tests do not depend
    // on a file in this test's folder.
    EncryptionObject::Register();
    ProgramFolderFixture::TearDown();
  }
  QString keyPath_;
};

TEST_F(EncryptionObjectTest, StoredPasswordComesBackThroughDecryptData) {
  EncryptionObject encryption(keyPath_);
  const QString clear = QStringLiteral("Dvr pässword 7;,=");
  const QString stored = encryption.Encrypt(clear);
  EXPECT_FALSE(stored.contains(QStringLiteral("Dvr")));
  EXPECT_NE(encryption.Encrypt(clear), stored);  // a fresh nonce every time
  const QVariant decrypted = DecryptData(stored);
  EXPECT_EQ(decrypted.toString(), clear);
  EXPECT_TRUE(mainLogLines().isEmpty());
}

TEST_F(EncryptionObjectTest, WrongKeyOrDamagedTextIsALoggedFailureWithAnEmptyResult) {
  const QString stored = EncryptionObject(keyPath_).Encrypt(QStringLiteral("secret-password"));
  QString flipped = stored;
  // One character is exchanged for another that is valid in base64, and the choice between A and B
  // makes sure it differs. The form stays right, so the failure has to come from the decryption
  // itself.
  flipped[30] = flipped[30] == u'A' ? u'B' : u'A';
  const QString otherKey = pathOf(QStringLiteral("other.key"));
  KeyFile::Create(otherKey);
  writeFile(QStringLiteral("short.key"), "c2hvcnQ=\n");

  const struct {
    const char* name;
    QString text;
    QString keyPath;
    const char* why;
  } cases[] = {
      {"wrong key", stored, otherKey, "wrong key or damaged text"},
      {"damaged text", flipped, keyPath_, "wrong key or damaged text"},
      {"cut short", stored.left(stored.size() - 8), keyPath_, "wrong key or damaged text"},
      {"not base64", QStringLiteral("plain password"), keyPath_, "not in the encrypted form"},
      {"too short for a box", QStringLiteral("QUJD"), keyPath_, "not in the encrypted form"},
      {"no key file", stored, pathOf(QStringLiteral("missing.key")), "cannot read the key file"},
      {"key file without a key", stored, pathOf(QStringLiteral("short.key")), "holds no key"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EncryptionObject::Register(c.keyPath);
    // The log grows from case to case, so the count before the call is needed to see that exactly
    // one line was added.
    const qsizetype before = mainLogLines().filter(kDecryptFailure).size();
    const QVariant result = DecryptData(c.text);
    EXPECT_FALSE(result.isValid());
    const QStringList failures = mainLogLines().filter(kDecryptFailure);
    ASSERT_EQ(failures.size(), before + 1);
    EXPECT_TRUE(failures.last().contains(QString::fromLatin1(c.why))) << qPrintable(failures.last());
  }
  EXPECT_TRUE(mainLogLines().filter(QStringLiteral("secret-password")).isEmpty());
}

TEST_F(EncryptionObjectTest, KeyFileIsNewAndForItsOwnerOnly) {
  // Qt also reports the rights of the current user, which depend on who runs the test. They are
  // masked out, and what remains must be read and write for the owner alone.
  EXPECT_EQ(QFile::permissions(keyPath_) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  const QByteArray before = [&] {
    QFile file(keyPath_);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
  }();
  EXPECT_THROW(KeyFile::Create(keyPath_), Failure);  // an existing key is never replaced
  QFile file(keyPath_);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), before);
}

TEST_F(EncryptionObjectTest, ObjectIsCreatedByItsProgId) {
  const auto object = ComponentFactory::CreateAs<EncryptionObject>(kEncryptionProgId);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->Decrypt(object->Encrypt(QStringLiteral("x"))).toString(), QStringLiteral("x"));
}

}  // namespace
}  // namespace vistrand::test
