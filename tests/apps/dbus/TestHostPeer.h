#pragma once

#include <QObject>
#include <QStringList>

namespace vistrand::test {

// A host product's objects on the bus, as a test plays them: every call is
// recorded as "Member(arguments)", and the answers are set by the test.
class TestHostPeer : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString ConnectionString READ connectionString)
 public:
  QString connectionStringValue;
  QStringList calls;
  int connectionStringReads = 0;

  // Decrypt gives the stored text minus its "enc:" prefix.
  QString connectionString() const {
    ++const_cast<TestHostPeer*>(this)->connectionStringReads;
    return connectionStringValue;
  }

 public slots:
  void IDVR_Callback(short eventType, short eventId, const QString& text, short separatorCode);
  QString GetResourceString(int id);
  QString GRS(int id, const QString& text, const QStringList& furtherTexts);
  void CallbackTarsen(int lID, const QString& sData, const QString& sData2);
  QString Decrypt(const QString& text);

 signals:
  void called(const QString& call);

 private:
  void record(const QString& call);
};

}  // namespace vistrand::test
