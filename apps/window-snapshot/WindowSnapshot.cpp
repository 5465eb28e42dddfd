#include "window-snapshot/WindowSnapshot.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>

#include "components/dvrcontrol/TarsenApi.h"
#include "display/OperatorDisplay.h"
#include "dvr/frmDisplayTemplate.h"
#include "dvrsim/DvrSimulator.h"

namespace vistrand {
namespace {

// Runs the event loop for a while, so that the control, the DVR and the
// window's response timer can answer one another.
void RunEventsFor(int milliseconds) {
  QEventLoop loop;
  QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
  loop.exec();
}

// Runs the event loop until done() holds or the time is up.
template <typename Condition>
bool RunEventsUntil(Condition done, int milliseconds) {
  const QDeadlineTimer deadline(milliseconds);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    RunEventsFor(20);
  }
  return true;
}

// Lets the control and the DVR answer and parses every answer, driving the
// window's parse timer instead of waiting 100 ms for each of its ticks.
void SettleResponses(frmDisplayTemplate& window) {
  const QDeadlineTimer deadline(10000);
  int quietRounds = 0;
  while (quietRounds < 20 && !deadline.hasExpired()) {
    RunEventsFor(10);
    quietRounds = window.ResponseQueue.Backlog() == 0 ? quietRounds + 1 : 0;
    window.TimerParseXml_Timer();
  }
}

}  // namespace

QStringList WindowSnapshot::Render(const QString& folder, QString& error) {
  DvrSimulatorSettings settings;
  settings.logicalName = QStringLiteral("DVR1");
  settings.users.insert(QStringLiteral("operator"), QStringLiteral("snapshot"));
  settings.keepAliveMs = 0;
  DvrSimulator dvr(settings);
  if (!dvr.listen()) {
    error = QStringLiteral("the simulated DVR cannot listen on 127.0.0.1");
    return {};
  }

  // A server-mode window as the server object fills it, shown as debug mode shows it.
  const std::shared_ptr<frmDisplayTemplate> window = frmDisplayTemplate::Create();
  window->ID = QStringLiteral("1");
  window->blnVistrand = true;
  window->blnDisplayForm = true;
  window->DVRIP = QStringLiteral("127.0.0.1");
  window->DVRPortLive = QString::number(dvr.port());
  window->DVRName = QStringLiteral("Lobby DVR");
  window->UserName = QStringLiteral("operator");
  window->Password = QStringLiteral("snapshot");
  window->TotalPanes = 1;
  window->TotalCameras = 16;
  window->sLogicalNameOrg = window->sLogicalName = settings.logicalName;
  window->ShowForm();
  window->activateWindow();
  if (!RunEventsUntil([&] { return window->Connected; }, 10000)) {
    error = QStringLiteral("the window did not connect to the simulated DVR");
    return {};
  }

  OperatorDisplay& display = window->Form();
  QDir().mkpath(folder);
  QStringList written;
  const struct {
    int button;
    int panes;
  } grids[] = {{3, 16}, {2, 9}, {1, 4}, {0, 1}};
  for (const auto& grid : grids) {
    display.form.cmdPane[static_cast<std::size_t>(grid.button)]->click();
    // Views are created and moved, their live streams begun, every answer parsed.
    SettleResponses(*window);
    const QString file = QDir(folder).filePath(QStringLiteral("display-window-%1-panes.png").arg(grid.panes));
    if (!window->grab().save(file)) {
      error = QStringLiteral("cannot write ") + file;
      return {};
    }
    written << file;
  }
  window->Unload();
  return written;
}

}  // namespace vistrand
