#include "support/TestProcess.h"

namespace vistrand::test {

// Weak: a test program that links the server brings its own.
__attribute__((weak)) std::unique_ptr<ProcessParts> NewTestProcess() {
  return std::make_unique<ProcessParts>();
}

}  // namespace vistrand::test
