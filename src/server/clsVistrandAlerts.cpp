#include "dvr/frmDisplayTemplate.h"
#include "foundation/Clock.h"
#include "foundation/DateTimeText.h"
#include "foundation/FailureTrap.h"
#include "foundation/Trace.h"
#include "hostdb/outbox/AlarmRow.h"
#include "hostdb/outbox/AlarmRowGroup.h"
#include "server/clsVistrand.h"
#include "server/clsVistrandText.h"
#include "wsprotocol/DvrEventRecord.h"

namespace vistrand {
namespace {

// The text of the host event for an alert number.
QString AlertText(std::int32_t lAlertID, std::int16_t Camera, const QString& cameraName) {
  switch (lAlertID) {
    case kAlertAlarmEnded:
      return QStringLiteral("input ") + QString::number(Camera);
    case kAlertVideoRestored:
      return cameraName;
    default:
      return QStringLiteral("camera ") + cameraName;
  }
}

}  // namespace

std::optional<QString> clsVistrand::LookUpCamera(std::int16_t Camera) {
  const auto missing = [&](const QString& what) {
    const QString line = TraceHead(u"Vistrand", u"GenerateAlert", m_ID) + QStringLiteral("??? ERROR, ") +
                         what + QStringLiteral(", DVRIP=") + m_DVRIP + QStringLiteral(", Camera=") +
                         QString::number(Camera) +
                         QStringLiteral(", the alert goes out with the DVR's address;");
    // One line per alert would let a DVR reporting channels the site never named fill the log.
    if (const auto window = Window()) {
      window->LogDvrLine(QStringLiteral("alerts: ") + what, line);
    } else {
      LogAlwaysEventFile(line);
    }
    return std::nullopt;
  };
  // The names come from the copy read at Initialize and kept fresh in the
  // background: the alert never waits on the host database.
  switch (directory_.What()) {
    case DvrDirectoryCache::Known::Nothing:
      return missing(QStringLiteral("the DVR's names could not be read from the database yet"));
    case DvrDirectoryCache::Known::NotInDatabase:
      return missing(QStringLiteral("the DVR is not in the database"));
    case DvrDirectoryCache::Known::Names:
      break;
  }
  const DvrDirectory& names = *directory_.Names();
  m_GlobalAddressID = names.globalAddressId;
  const auto camera = names.cameras.find(Camera - 1);
  if (camera == names.cameras.end()) return missing(QStringLiteral("the camera is not in the database"));
  m_CameraGlobalAddressID = camera->second.globalAddressId;
  return camera->second.name;
}

bool clsVistrand::GenerateAlert(std::int16_t Camera, const QString& sStartTime, std::int16_t Duration,
                                const QString& sAlarmType, std::int32_t lAlertID, bool blnSaveInDB) {
  bool result = false;
  QString cameraName;
  // Built only for the lines that are written: an alert is made for every report.
  const auto head = [&] { return TraceHead(u"Vistrand", u"GenerateAlert", m_ID); };
  {
    // The event goes out once the row is on disk (when the journal's thread has
    // committed the outer group, if any). Whether the row could be made durable
    // is known only then: a row given up takes its failure path in its place.
    const AlarmRowGroup rowGroup;
    Trap(LateProcedureText(u"Vistrand", u"GenerateAlert", m_ID), [&] {
      Trace(kServerLevel, [&] {
        return TraceFields(head() + QStringLiteral("BEGIN"))(u"Camera", Camera)(u"sStartTime", sStartTime)(
                   u"Duration", Duration)(u"sAlarmType", sAlarmType)(u"lAlertID", lAlertID)(
                   u"blnSaveInDB", blnSaveInDB)(u"DVRIP", m_DVRIP)(u"GlobalAddressID", m_GlobalAddressID)
            .end();
      });
      SetCurrentDVR();
      const auto start = ParseWallClockText(sStartTime);
      if (!start) Raise(QStringLiteral("Type mismatch: not a date-time: ") + sStartTime);
      if (m_GlobalAddressID.startsWith(u'$')) m_GlobalAddressID.remove(0, 1);

      // A camera that cannot be looked up still raises its alert, with what is known.
      const std::optional<QString> found = LookUpCamera(Camera);
      cameraName = found.value_or(QString::number(Camera));
      if (!found) m_CameraGlobalAddressID = m_GlobalAddressID;

      // A fresh record: nothing of an earlier event (a client's texts of a 44) rides along.
      DvrEventRecord& event = NewDvrEvent(lAlertID, *start, m_CameraGlobalAddressID, m_DVRName, m_DVRIP);
      event.Text = AlertText(lAlertID, Camera, cameraName);
      event.Duration = lAlertID == kAlertStarted ? QString() : QString::number(Duration);
      Trace(kServerLevel, [&] {
        return TraceFields(head())(u"UDTDVREvent.EventID", lAlertID)(u"UDTDVREvent.DataTime", event.DataTime)
            .end();
      });
      IDVR_DVRSendEvent();

      bool stored = true;
      if (blnSaveInDB) {
        stored = QueueAlarmRow(
            {m_DVR_ID_DVR_Config, cameraName, *start, Duration, sAlarmType, QStringLiteral("0")}, [] {
              ShowAlarmRowFailure();
              LogAlwaysEventFile(QStringLiteral("Vistrand, GenerateAlert() ??? Database access error 8"));
            });
      }
      result = found.has_value() && stored;
    });
  }
  Trace(kServerLevel, [&] {
    return TraceFields(head() + QStringLiteral("*** DONE"))(u"Camera", Camera)(u"Duration", Duration)(
               u"CameraName", cameraName)(u"sAlarmType", sAlarmType)(u"lAlertID", lAlertID)(
               u"CameraGlobalAddressID", m_CameraGlobalAddressID)
        .end();
  });
  return result;
}

void clsVistrand::LogOrvintaEvent(const QString& localParentID, std::int32_t localEventID,
                                  const QString& sMessage, const QString& sDescription) {
  Trap(kClassHead + QStringLiteral(", LogOrvintaEvent"), [&] {
    Trace(kServerLevel, [&] {
      return TraceFields(TraceHead(u"Vistrand", u"LogOrvintaEvent", m_ID) + QStringLiteral("BEGIN"))(
                 u"localParentID", localParentID)(u"localEventID", localEventID)(u"sMessage", sMessage)(
                 u"sDescription", sDescription)
          .end();
    });
    QString text = sMessage;
    text.replace(u',', u' ');
    DvrEventRecord& event =
        NewDvrEvent(localEventID, CurrentLocalTime(), m_GlobalAddressID, m_DVRName, m_DVRIP);
    event.Text = text;
    IDVR_DVRSendEvent();
  });
}

void clsVistrand::CallbackTarsen(std::int32_t lID, const QString& sData, const QString& sData2) {
  Trap(QStringLiteral("Vistrand, CallbackTarsen"), [&] {
    const QString head = TraceHead(u"Vistrand", u"CallbackTarsen", m_ID);
    Trace(kServerLevel, [&] {
      return TraceFields(head + QStringLiteral("BEGIN"))(u"lID", lID)(u"sData", sData)(u"sData2", sData2)
          .end();
    });
    if (lID == 1) {
      Trace(kServerLevel, [&] {
        return QStringLiteral("Vistrand, CallbackTarsen(") + m_ID + QStringLiteral(") 1: sData=") + sData;
      });
    }
  });
}

void clsVistrand::UpdateExternalTriggerParameters(std::vector<bool>&, QStringList&) {}

}  // namespace vistrand
