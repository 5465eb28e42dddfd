/*
 * Calls on the host objects are checked at both ends of the event log: the text file, read back
 * through eventLogLines(), and the JSON lines in a memory buffer, read back through jsonLine().
 * The fixture fixes the clock and builds the one log that the objects share. The other tests look
 * up resource texts and fill their markers.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "com/HostReferences.h"
#include "com/ResourceText.h"
#include "foundation/Clock.h"
#include "host/HostCallbackObject.h"
#include "host/HostExtensionObject.h"
#include "host/HostProductObject.h"
#include "support/ProgramFolderFixture.h"
#include "wsprotocol/DvrEventRecord.h"

namespace vistrand::host {
namespace {

class HostObjectsTest : public test::ProgramFolderFixture {
 protected:
  void SetUp() override {
    ProgramFolderFixture::SetUp();
    // A fixed time makes the whole log line predictable: 15:04:05 on 4 March 2026 is expected as
    // 03/04/2026 03:04:05 PM.
    SetLocalClock([] { return QDateTime(QDate(2026, 3, 4), QTime(15, 4, 5)); });
    json_.open(QIODevice::ReadWrite);
    log_ = std::make_shared<HostEventLog>(DefaultHostEventLogPath(), &json_);
  }
  QStringList eventLogLines() const { return linesOf(DefaultHostEventLogPath()); }
  QJsonObject jsonLine(int index) const {
    // An index past the end gives an empty object, so the checks fail without a crash.
    const QList<QByteArray> lines = json_.data().split('\n');
    return QJsonDocument::fromJson(lines.value(index)).object();
  }

  // Declared before log_ and so destroyed after it, because the log is given a plain pointer to
  // this buffer.
  QBuffer json_;
  std::shared_ptr<HostEventLog> log_;
};

TEST_F(HostObjectsTest, ExtensionCallbackIsOneLineAndOneJsonObject) {
  DvrEventRecord record;
  record.EventID = 10322;
  record.DataTime = QStringLiteral("2026/03/04 15:04:05");
  record.DVRName = QStringLiteral("Lobby");
  record.DVRIP = QStringLiteral("127.0.0.1");
  const QString text = QString::fromLatin1(EventRecordText(record));
  HostExtensionObject extension(log_);
  extension.IDVR_Callback(205, 1, text, 24);

  const QStringList lines = eventLogLines();
  ASSERT_EQ(lines.size(), 1);
  // The text file shows control characters in caret form: 24 as ^X, 25 as ^Y, 26 as ^Z. The JSON
  // argument below must keep the raw text.
  EXPECT_EQ(lines.front(),
            QStringLiteral("03/04/2026 03:04:05 PM\textension: IDVR_Callback(iEventType=205, iEventID=1, "
                           "sEventText=^X44^Z10322^Z2026/03/04 15:04:05^Z^ZLobby^Z127.0.0.1"
                           "^Z^Z^Z^Z^Z^Z^Z^Z^Y, iSeparator=24)"));
  const QJsonObject json = jsonLine(0);
  EXPECT_EQ(json.value(QStringLiteral("call")).toString(), QStringLiteral("IDVR_Callback"));
  EXPECT_EQ(json.value(QStringLiteral("arguments")).toObject().value(QStringLiteral("sEventText")).toString(),
            text);
  const QJsonArray fields = json.value(QStringLiteral("fields")).toArray();
  // Thirteen ^Z separators make 14 fields. The one at index 3 is empty, which puts the DVR name at
  // 4.
  ASSERT_EQ(fields.size(), 14);
  EXPECT_EQ(fields.at(0).toString(), QStringLiteral("44"));
  EXPECT_EQ(fields.at(1).toString(), QStringLiteral("10322"));
  EXPECT_EQ(fields.at(4).toString(), QStringLiteral("Lobby"));
}

TEST_F(HostObjectsTest, CallbackIsRecordedWithMaskedPasswordAndPassedOn) {
  QStringList heard;
  HostCallbackObject callback(log_, QStringLiteral("1-3-900"),
                              [&](std::int32_t lID, const QString& sData, const QString& sData2) {
                                heard << QString::number(lID) + u'|' + sData + u'|' + sData2;
                              });
  QString none;
  callback.CallbackTarsen(
      1, QStringLiteral("<REQUEST>Connect</REQUEST><USERID>op</USERID><PASSWORD>s3cret</PASSWORD>"), none);
  QString id = QStringLiteral("1-3-900");
  callback.CallbackTarsen(0, QStringLiteral("Can Close Form"), id);

  const QString file = eventLogLines().join(u'\n');
  EXPECT_FALSE(file.contains(QStringLiteral("s3cret")));
  EXPECT_FALSE(json_.data().contains("s3cret"));
  EXPECT_TRUE(file.contains(
      QStringLiteral("callback 1-3-900: CallbackTarsen(lID=0, sData=Can Close Form, sData2=1-3-900)")));
  ASSERT_EQ(heard.size(), 2);
  EXPECT_EQ(heard.at(1), QStringLiteral("0|Can Close Form|1-3-900"));
}

TEST_F(HostObjectsTest, ResourceTextsReachTheSystemThroughGrs2) {
  Host().oOrvinta = std::make_shared<HostProductObject>();
  for (const int id : {3427, 3429, 3581}) EXPECT_FALSE(GRS2(id).isEmpty()) << id;
  EXPECT_EQ(GRS2(3429), QStringLiteral("Database access error"));
  EXPECT_EQ(GRS2(1), QString());
  // The host's state outlasts this test, so the product is taken out again. EXPECT checks don't
  // return early, so a failure above still gets here.
  Host().oOrvinta.reset();
}

TEST(HostProductObjectTest, GrsFillsNumberedMarkers) {
  struct Product : HostProductObject {
    QString GetResourceString(std::int32_t) override { return QStringLiteral("%2 of %1 (%3)"); }
  } product;
  // Inserted text is not searched for markers again, so the %2 in "DVR %2" stays. Filling one
  // marker at a time would give "login of DVR login (x)".
  EXPECT_EQ(product.GRS(1, QStringLiteral("DVR %2"), {QStringLiteral("login"), QStringLiteral("x")}),
            QStringLiteral("login of DVR %2 (x)"));
}

}  // namespace
}  // namespace vistrand::host
