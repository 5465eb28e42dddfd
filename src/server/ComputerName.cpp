/*
 * Asks Qt for the host name and cuts it to length.
 */
#include "server/ComputerName.h"

#include <QSysInfo>

namespace vistrand {

QString ReadComputerName() { return QSysInfo::machineHostName().left(255); }

}  // namespace vistrand
