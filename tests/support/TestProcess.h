#pragma once

#include <memory>

#include "foundation/ProcessParts.h"

namespace vistrand::test {

// The process object each test gets: a plain ProcessParts for the layers
// below the server, a VistrandProcess in the programs that link the
// server (tests/support/server).
std::unique_ptr<ProcessParts> NewTestProcess();

}  // namespace vistrand::test
