#pragma once

#include <QString>

namespace vistrand {

// This computer's name as the system gives it (at most 255 characters).
QString ReadComputerName();

}  // namespace vistrand
