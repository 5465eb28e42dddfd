#pragma once

#include <QByteArray>

#include "timesync/RegistryTree.h"

namespace vistrand {

// The tree as a registry export file (version 5.00, UTF-16 with its byte
// order mark, as the registry editor writes it): every key under the
// local-machine hive, texts quoted, everything else as hex.
QByteArray RegistryExportText(const RegistryTree& tree);

}  // namespace vistrand
