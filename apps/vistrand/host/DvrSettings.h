#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

#include "server/ConfigurationArray.h"

namespace vistrand::host {

using namespace vistrand::configuration;

// One DVR of the host configuration, held as the configuration array that the
// server object's Initialize takes. The reader has validated every entry, so
// the typed accessors never see a bad text.
struct DvrSettings {
  QString section;        // the INI group it came from, e.g. "dvr.lobby"
  QStringList sCommands;  // kConfigurationArraySize entries

  QString entry(ConfigurationIndex index) const { return sCommands.value(index); }
  QString name() const { return entry(kDvrName); }
  QString address() const { return entry(kAddress); }
  std::uint16_t livePort() const { return static_cast<std::uint16_t>(entry(kLivePort).toUInt()); }
  std::uint16_t commandPort() const { return static_cast<std::uint16_t>(entry(kCommandPort).toUInt()); }
  std::uint16_t listenPort() const { return static_cast<std::uint16_t>(entry(kListenPort).toUInt()); }
  std::int16_t dvrIndex() const { return static_cast<std::int16_t>(entry(kDvrIndex).toShort()); }
  // The server object's ID: prefix, DVR index and listening port joined by "-".
  QString id() const { return entry(kIdPrefix) + u'-' + entry(kDvrIndex) + u'-' + entry(kListenPort); }
};

}  // namespace vistrand::host
