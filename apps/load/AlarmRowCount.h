#pragma once

#include <QString>

namespace vistrand::load {

// The alarm rows in an SQLite host database; -1 when it cannot be read.
int AlarmRowCount(const QString& databasePath);

}  // namespace vistrand::load
