#include "foundation/FailureTrap.h"

#include <stdexcept>

namespace vistrand {

CaughtFailure DescribeCurrentFailure() {
  try {
    throw;
  } catch (const Failure& f) {
    return {f.description(), f.line(), f.number(), false};
  } catch (const std::exception& e) {
    return {QString::fromLocal8Bit(e.what()), 0, 0, false};
  } catch (...) {  // the trap's own: a throw of anything else
    return {QStringLiteral("Unknown failure"), 0, 0, false};
  }
}

}  // namespace vistrand
