#include <benchmark/benchmark.h>

#include <QApplication>

#include "server/VistrandProcess.h"
#include "widgets/GuiEventDispatcher.h"
#include "widgets/WidgetScreen.h"

// The benchmarks run inside one QApplication on the offscreen platform, as the
// unattended server does, on the event dispatcher VISTRAND_EVENT_DISPATCHER names.
int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  vistrand::ChooseGuiEventDispatcher();
  QApplication app(argc, argv);
  vistrand::VistrandProcess process;
  vistrand::InstallWidgetScreen();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return process.End(0);
}
