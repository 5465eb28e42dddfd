/*
 * Checks the two ways of keeping passwords out of a text: MaskPassword replaces a known password
 * wherever it occurs, and MaskPasswordElements replaces the content of PASSWORD elements without
 * knowing it. Both put in the same eight asterisks.
 */
#include "dvrprotocol/PasswordMask.h"

#include <gtest/gtest.h>

namespace vistrand {
namespace {

TEST(PasswordMaskTest, PasswordIsReplacedWherever) {
  struct Case {
    const char* text;
    const char* password;
    const char* masked;
  };
  const Case cases[] = {
      {"UserName=admin, Password=s3cret;", "s3cret", "UserName=admin, Password=********;"},
      {"s3cret and s3cret", "s3cret", "******** and ********"},
      {"nothing here", "s3cret", "nothing here"},
      {"Password=;", "", "Password=;"},
      {"ab", "abc", "ab"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MaskPassword(QString::fromLatin1(c.text), QString::fromLatin1(c.password)),
              QString::fromLatin1(c.masked))
        << c.text;
}

// One letter and sixteen letters must give the same result, so the mask must not be built from the
// password's length.
TEST(PasswordMaskTest, MaskHidesTheLengthOfThePassword) {
  EXPECT_EQ(MaskPassword(QStringLiteral("a"), QStringLiteral("a")),
            MaskPassword(QStringLiteral("abcdefghijklmnop"), QStringLiteral("abcdefghijklmnop")));
}

TEST(PasswordMaskTest, PasswordElementsOfARequest) {
  struct Case {
    const char* text;
    const char* masked;
  };
  // Tag names match in either case and keep their spelling. Without a closing tag, everything to
  // the end is masked, so a truncated request shows no part of the password. A second opening tag
  // counts as content and disappears under the mask.
  const Case cases[] = {
      {"<CMD>Connect</CMD><USER>admin</USER><PASSWORD>s3cret</PASSWORD><PORT>5000</PORT>",
       "<CMD>Connect</CMD><USER>admin</USER><PASSWORD>********</PASSWORD><PORT>5000</PORT>"},
      {"<PASSWORD></PASSWORD>", "<PASSWORD>********</PASSWORD>"},
      {"<password>x</password><PASSWORD>y</PASSWORD>",
       "<password>********</password><PASSWORD>********</PASSWORD>"},
      {"<PASSWORD>cut off", "<PASSWORD>********"},
      {"<PASSWORD><PASSWORD>x</PASSWORD>", "<PASSWORD>********</PASSWORD>"},
      {"no password", "no password"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MaskPasswordElements(QString::fromLatin1(c.text)), c.masked) << c.text;
}

}  // namespace
}  // namespace vistrand
