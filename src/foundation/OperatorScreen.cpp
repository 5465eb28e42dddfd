/*
 * Keeps the installed screen inside the process object, which owns it and destroys it with its
 * other parts.
 */
#include "foundation/OperatorScreen.h"

#include "foundation/ProcessParts.h"

namespace vistrand {

void InstallOperatorScreen(std::unique_ptr<OperatorScreen> screen) {
  // Only a real screen makes the hook; clearing looks for an existing one, so null needs no
  // process object.
  if (screen)
    ProcessPart<OperatorScreenHook>().installed = std::move(screen);
  else if (OperatorScreenHook* hook = FindProcessPart<OperatorScreenHook>())
    hook->installed.reset();
}

OperatorScreen* InstalledOperatorScreen() {
  const OperatorScreenHook* hook = FindProcessPart<OperatorScreenHook>();
  return hook ? hook->installed.get() : nullptr;
}

}  // namespace vistrand
