#include <gtest/gtest.h>

#include <QApplication>
#include <memory>

#include "foundation/ProcessParts.h"
#include "support/TestProcess.h"
#include "widgets/GuiEventDispatcher.h"
#include "widgets/WidgetScreen.h"

namespace {

// Every test has a process object of its own, with the widget screen in place
// as in the programs: nothing one test leaves behind reaches the next.
class ProcessPerTest : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo&) override {
    process_ = vistrand::test::NewTestProcess();
    vistrand::InstallWidgetScreen();
  }
  void OnTestEnd(const ::testing::TestInfo&) override { process_.reset(); }

 private:
  std::unique_ptr<vistrand::ProcessParts> process_;
};

}  // namespace

// Every suite runs inside one QApplication on the offscreen platform, like the
// unattended server, on the event dispatcher VISTRAND_EVENT_DISPATCHER names.
int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  vistrand::ChooseGuiEventDispatcher();
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new ProcessPerTest);
  return RUN_ALL_TESTS();
}
