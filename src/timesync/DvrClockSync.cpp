/*
 * Converts the machine's local time to the other time zone and logs the result, reaching the
 * server object only through DvrClockOwner. TimeSync does this work and holds the in-process flag
 * up meanwhile; the remaining methods make the DVR current, and UpdateTimeSyncParameters also
 * passes on to SynchronizeDVRClockPeriod, which traces the window's settings. Every public method
 * runs inside a Trap.
 */
#include "timesync/DvrClockSync.h"

#include "foundation/Clock.h"
#include "foundation/DateTimeText.h"
#include "foundation/FailureTrap.h"
#include "foundation/Trace.h"
#include "timesync/TimeZoneConversion.h"
#include "timesync/TimeZoneState.h"

namespace vistrand {
namespace {

// The machine's local time now, to the whole second, as a calendar value.
QDateTime Now() {
  const QDateTime now = CurrentLocalTime();
  // The UTC label keeps later arithmetic on plain calendar seconds, with no daylight saving jump
  // of this machine's zone. 12:00:05.730 becomes 12:00:05.
  return QDateTime(now.date(), QTime(now.time().hour(), now.time().minute(), now.time().second()), Qt::UTC);
}

}  // namespace

bool DvrClockSync::TimeSync() {
  const QString head = TraceHead(u"Vistrand", u"TimeSync", owner_.ID());
  QString firstAddress;  // stays empty when the address itself is what failed
  // Runs when the body below fails. It lowers the flag, which would otherwise stay up after a
  // failure, and reads firstAddress by reference, so the description has the address if it was
  // already fetched.
  const auto recover = [&](CaughtFailure& failure) {
    failure.description += QStringLiteral(" at ") + owner_.DVRName() + u'(' + firstAddress + u')';
    owner_.SetTimeSyncInProcess(false);
  };
  return Trap([&] { return QStringLiteral("Vistrand, TimeSync-") + owner_.ID(); }, false,
              [&] {
                // Raises a Failure until the per-camera tables are filled, so this comes before
                // the flag is raised and before anything is logged.
                firstAddress = owner_.FirstAddress();
                const std::uint16_t firstPortUnit = owner_.FirstPortUnit();
                Trace(8, [&] {
                  return TraceFields(head + QStringLiteral("m_DVRCurrent=") +
                                     QString::number(owner_.DVRCurrent()))(u"sIP(0)", firstAddress)(
                             u"iPortUnit(0)", firstPortUnit)(u"indexToTimeZone", TimeZones().indexToTimeZone)
                      .text();
                });
                owner_.SetCurrentDVR();
                owner_.SetTimeSyncInProcess(true);

                const QDateTime now = Now();
                // The conversion changes this value in place, starting one second ahead: 23:59:59
                // goes in as 00:00:00 of the next day. The logged Now is without that second.
                QDateTime otherTimeZoneDate = now.addSecs(1);
                ConvertOtherTimeZone2(otherTimeZoneDate);
                const QString dvr = owner_.DVRName() + u'(' + owner_.DVRIP() + u')';
                LogAlwaysEventFile(head + dvr + QStringLiteral(", indexToTimeZone=") +
                                   QString::number(TimeZones().indexToTimeZone) + QStringLiteral(", Now=") +
                                   DefaultDateTimeText(now) + QStringLiteral(", OtherTimeZoneDate=") +
                                   DefaultDateTimeText(otherTimeZoneDate));
                Trace(8, [&] {
                  return head + QStringLiteral("set ServerLocalTime ") + DateTimeUSFormat(otherTimeZoneDate) +
                         QStringLiteral(" on ") + dvr;
                });
                owner_.SetTimeSyncInProcess(false);
                Trace(8, [&] { return head + QStringLiteral("DONE"); });
                return true;
              },
              recover);
}

QVariant DvrClockSync::TimeSyncTrigger() {
  return Trap(QStringLiteral("Vistrand, TimeSyncTrigger-") + owner_.ID(), QVariant(), [&] {
    owner_.SetCurrentDVR();
    return QVariant();
  });
}

void DvrClockSync::UpdateTimeSyncParameters(std::int16_t iTimeSyncInterval, bool blnTimeSyncEnabled) {
  Trap(QStringLiteral("Vistrand, UpdateTimeSyncParameters"), [&] {
    Trace(8, [&] {
      return QStringLiteral("Vistrand, UpdateTimeSyncParameters() blnTimeSyncEnabled=") +
             BoolText(blnTimeSyncEnabled) + QStringLiteral(", iTimeSyncInterval=") +
             QString::number(iTimeSyncInterval);
    });
    owner_.SetCurrentDVR();
    // This call has its own Trap, so a failure in it is reported under its own name.
    SynchronizeDVRClockPeriod();
  });
}

void DvrClockSync::SynchronizeDVRClockPeriod() {
  Trap(QStringLiteral("Vistrand, SynchronizeDVRClockPeriod"), [&] {
    // Raises a Failure when the window does not exist; then neither the trace nor SetCurrentDVR is
    // reached.
    const TimeSyncSettings settings = owner_.WindowTimeSyncSettings();
    Trace(8, [&] {
      return QStringLiteral("Vistrand, SynchronizeDVRClockPeriod() frmMain(") +
             QString::number(owner_.DVRCurrent()) + QStringLiteral(").blnTimeSyncEnabled=") +
             BoolText(settings.blnTimeSyncEnabled) + QStringLiteral(", iTimeSyncInterval=") +
             QString::number(settings.iTimeSyncInterval);
    });
    owner_.SetCurrentDVR();
  });
}

}  // namespace vistrand
