#include "foundation/OperatorScreen.h"

namespace vistrand {
namespace {

std::unique_ptr<OperatorScreen>& Installed() {
  static std::unique_ptr<OperatorScreen> screen;
  return screen;
}

}  // namespace

void InstallOperatorScreen(std::unique_ptr<OperatorScreen> screen) { Installed() = std::move(screen); }

OperatorScreen* InstalledOperatorScreen() { return Installed().get(); }

}  // namespace vistrand
