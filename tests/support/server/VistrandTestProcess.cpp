/*
 * Replaces the weak NewTestProcess at link time, giving tests a VistrandProcess.
 */
#include "server/VistrandProcess.h"
#include "support/TestProcess.h"

namespace vistrand::test {

std::unique_ptr<ProcessParts> NewTestProcess() { return std::make_unique<VistrandProcess>(); }

}  // namespace vistrand::test
