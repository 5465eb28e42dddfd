#pragma once

#include <QStringList>

namespace vistrand::app {

// vistrand key create [PATH]: writes a new key file for the encryption object
// (default: VISTRAND_KEY_FILE, else vistrand.key in the program folder).
int KeyCommand(const QStringList& arguments);

}  // namespace vistrand::app
