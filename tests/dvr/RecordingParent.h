#pragma once

#include <QStringList>
#include <functional>
#include <vector>

#include "dvr/DisplayWindowParent.h"
#include "dvr/DvrUserPool.h"
#include "wsprotocol/DvrEventRecord.h"

namespace vistrand::test {

// A server object that records what its display window tells it.
class RecordingParent : public DisplayWindowParent {
 public:
  struct Notification {
    std::int32_t lID;
    QString sData;
    QString sData2;
  };
  struct HostEvent {
    QString parentId;
    std::int32_t eventId;
    QString message;
  };

  QString ID() override { return QStringLiteral("2-3-900"); }
  bool Connected() override { return connected; }
  void SetConnected(bool value) override { connected = value; }
  bool ConnectedPlay() override { return connectedPlay; }
  void SetConnectedPlay(bool value) override { connectedPlay = value; }
  void CallBackForm(std::int32_t lID, const QString& sData, const QString& sData2) override {
    notifications.push_back({lID, sData, sData2});
  }
  void DisplayFormClose(const QString& localFormID) override {
    formClosed << localFormID;
    if (onDisplayFormClose) onDisplayFormClose();  // where the server object waits five seconds
  }
  void LogOrvintaEvent(const QString& localParentID, std::int32_t localEventID, const QString& sMessage,
                       const QString&) override {
    hostEvents.push_back({localParentID, localEventID, sMessage});
  }
  void IDVR_DVRSendEvent() override { sentEvents.push_back(UDTDVREvent()); }

  // The texts relayed with lID 1, and the lID 0 notifications.
  QStringList Relayed() const {
    QStringList texts;
    for (const auto& n : notifications) {
      if (n.lID == 1) texts << n.sData;
    }
    return texts;
  }
  QStringList Notices() const {
    QStringList texts;
    for (const auto& n : notifications) {
      if (n.lID == 0) texts << n.sData + u'|' + n.sData2;
    }
    return texts;
  }
  // Requests relayed, in order (responses are relayed too; requests start with <REQUEST>).
  QStringList Requests() const {
    QStringList texts;
    for (const QString& text : Relayed()) {
      if (text.startsWith(QStringLiteral("<REQUEST>"))) texts << text;
    }
    return texts;
  }

  bool connected = false;
  bool connectedPlay = false;
  std::vector<Notification> notifications;
  QStringList formClosed;
  std::function<void()> onDisplayFormClose;
  std::vector<HostEvent> hostEvents;
  std::vector<DvrEventRecord> sentEvents;
};

// A DVR login pool that counts its takes and releases and can be told to fail them.
class RecordingUserPool : public DvrUserPool {
 public:
  LoginPoolAnswer TakeTarsenUser(std::int32_t, const LoginHolder&, QString& UserName,
                                 QString& Password) override {
    ++takes;
    if (!freeLogin) return LoginPoolAnswer::NoneFree;
    UserName = QStringLiteral("operator");
    Password = QStringLiteral("s3cret!");
    return LoginPoolAnswer::Taken;
  }
  bool ReleaseTarsenUser(std::int32_t, const QString&, const LoginHolder&, std::int16_t callSite) override {
    attempts.push_back(callSite);
    return succeed;
  }
  bool succeed = true;
  std::vector<std::int16_t> attempts;
  bool freeLogin = true;
  int takes = 0;
};

}  // namespace vistrand::test
