#include "host/HostConfigurationReader.h"

#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QSet>
#include <QSettings>
#include <optional>

#include "foundation/ProgramFolder.h"

namespace vistrand::host {
namespace {

const QString kDvrSectionPrefix = QStringLiteral("dvr.");
// packaging/vistrand.service, and what the closing needs beyond close_timeout_seconds.
constexpr int kPackagedStopTimeoutSeconds = 90;
constexpr int kStopMarginSeconds = 10;

enum class Kind { Text, Address, Port, Switch, DvrIndex, Minutes, Seconds, RowKey };

struct DvrKey {
  const char* name;
  ConfigurationIndex index;
  Kind kind;
  bool required;
  const char* fallback;
};

// The readable names of the configuration array's entries.
constexpr DvrKey kDvrKeys[] = {
    {"vendor", kVendor, Kind::Text, false, "Tarsen"},
    {"address", kAddress, Kind::Address, true, ""},
    {"command_port", kCommandPort, Kind::Port, true, ""},
    {"live_port", kLivePort, Kind::Port, true, ""},
    {"listen_port", kListenPort, Kind::Port, true, ""},
    {"debug", kDebug, Kind::Switch, false, "false"},
    {"index", kDvrIndex, Kind::DvrIndex, true, ""},
    {"name", kDvrName, Kind::Text, true, ""},
    {"address_id", kAddressId, Kind::Text, false, ""},
    {"time_sync_enabled", kTimeSyncEnabled, Kind::Switch, false, "false"},
    {"time_sync_interval", kTimeSyncInterval, Kind::Minutes, false, "0"},
    {"time_zone", kTimeZone, Kind::Text, false, ""},
    {"id_prefix", kIdPrefix, Kind::Text, false, "1"},
    {"keepalive_seconds", kKeepAliveSeconds, Kind::Seconds, false, "10"},
    {"config_key", kConfigKey, Kind::RowKey, true, ""},
    {"login_lease_seconds", kLoginLeaseSeconds, Kind::Seconds, false, "5"},  // kDefaultLeaseSeconds
};

const QStringList kGlobalSections = {QStringLiteral("database"), QStringLiteral("workstations"),
                                     QStringLiteral("time_zones"), QStringLiteral("host"),
                                     QStringLiteral("metrics")};
const QStringList kDatabaseKeys = {QStringLiteral("connection"), QStringLiteral("key_file")};
const QStringList kWorkstationKeys = {QStringLiteral("listen_address"),
                                      QStringLiteral("secret_file"),
                                      QStringLiteral("clients_file"),
                                      QStringLiteral("tls_certificate_file"),
                                      QStringLiteral("tls_key_file"),
                                      QStringLiteral("tls_ca_file"),
                                      QStringLiteral("max_record_bytes"),
                                      QStringLiteral("max_clients"),
                                      QStringLiteral("output_cap_bytes"),
                                      QStringLiteral("auth_deadline_ms"),
                                      QStringLiteral("max_pending_authentications"),
                                      QStringLiteral("max_pending_per_address")};
const QStringList kTimeZoneKeys = {QStringLiteral("source"), QStringLiteral("registry_export_file")};
const QStringList kHostKeys = {QStringLiteral("close_timeout_seconds"), QStringLiteral("event_log_max_bytes"),
                               QStringLiteral("event_log_kept_files"), QStringLiteral("share_grace_seconds")};
const QStringList kMetricsKeys = {QStringLiteral("listen_address"), QStringLiteral("port"),
                                  QStringLiteral("token_file"), QStringLiteral("tls_certificate_file"),
                                  QStringLiteral("tls_key_file")};

// Decimal digits only, optionally signed: no blanks, fractions or hex inside.
std::optional<qlonglong> WholeNumber(const QString& text) {
  if (text.isEmpty() || text.size() > 18) return std::nullopt;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    if (!(c.isDigit() || (i == 0 && (c == u'-' || c == u'+')))) return std::nullopt;
  }
  bool ok = false;
  const qlonglong value = text.toLongLong(&ok);
  if (!ok) return std::nullopt;
  return value;
}

std::optional<bool> SwitchValue(const QString& text) {
  const QString t = text.toLower();
  if (t == u"1" || t == u"true" || t == u"yes" || t == u"on") return true;
  if (t == u"0" || t == u"false" || t == u"no" || t == u"off") return false;
  return std::nullopt;
}

// File names in the configuration are taken from the program folder unless absolute.
QString FromProgramFolder(const QString& path) {
  if (path.isEmpty() || QFileInfo(path).isAbsolute()) return path;
  return JoinPath(ProgramFolder(), path);
}

bool HasControlCharacter(const QString& text) {
  for (const QChar c : text)
    if (c.unicode() < 32 || c.unicode() == 127) return true;
  return false;
}

// Reads one section's values and records the faults under "[section] key".
class SectionReader {
 public:
  SectionReader(QSettings& settings, QString section, ConfigurationReading& reading)
      : settings_(settings), section_(std::move(section)), reading_(reading) {}

  bool has(const QString& key) const { return settings_.contains(section_ + u'/' + key); }

  // The text of a key; a value that QSettings split at commas is a fault.
  std::optional<QString> text(const QString& key) {
    const QVariant value = settings_.value(section_ + u'/' + key);
    if (value.typeId() == QMetaType::QStringList) {
      fault(key, QStringLiteral("holds a comma; put the whole value in double quotes"));
      return std::nullopt;
    }
    const QString result = value.toString();
    if (HasControlCharacter(result)) {
      fault(key, QStringLiteral("holds a control character"));
      return std::nullopt;
    }
    return result;
  }

  std::optional<qlonglong> number(const QString& key, qlonglong low, qlonglong high, const QString& what) {
    const auto value = text(key);
    if (!value) return std::nullopt;
    const auto n = WholeNumber(*value);
    if (!n || *n < low || *n > high) {
      fault(key, QStringLiteral("\"%1\" is not %2 (%3 to %4)").arg(*value, what).arg(low).arg(high));
      return std::nullopt;
    }
    return n;
  }

  void fault(const QString& key, const QString& message) {
    reading_.faults << QStringLiteral("[%1] %2: %3").arg(section_, key, message);
  }

  void warnUnknownKeys(const QStringList& known) {
    settings_.beginGroup(section_);
    const QStringList keys = settings_.allKeys();
    settings_.endGroup();
    for (const QString& key : keys)
      if (!known.contains(key))
        reading_.warnings << QStringLiteral("[%1] %2: unknown key, ignored").arg(section_, key);
  }

  const QString& section() const { return section_; }

 private:
  QSettings& settings_;
  QString section_;
  ConfigurationReading& reading_;
};

// The configuration array entry of one key, or nullopt after recording a fault.
std::optional<QString> ReadDvrEntry(SectionReader& reader, const DvrKey& key) {
  const QString name = QString::fromLatin1(key.name);
  if (!reader.has(name)) {
    if (key.required) {
      reader.fault(name, QStringLiteral("missing"));
      return std::nullopt;
    }
    if (key.kind == Kind::Switch)
      return *SwitchValue(QString::fromLatin1(key.fallback)) ? QStringLiteral("1") : QStringLiteral("0");
    return QString::fromLatin1(key.fallback);
  }
  switch (key.kind) {
    case Kind::Text: {
      const auto value = reader.text(name);
      if (value && key.required && value->trimmed().isEmpty()) {
        reader.fault(name, QStringLiteral("is empty"));
        return std::nullopt;
      }
      return value;
    }
    case Kind::Address: {
      const auto value = reader.text(name);
      if (!value) return std::nullopt;
      if (value->isEmpty() || value->contains(u' ')) {
        reader.fault(name, QStringLiteral("\"%1\" is not a host name or IP address").arg(*value));
        return std::nullopt;
      }
      return value;
    }
    case Kind::Switch: {
      const auto value = reader.text(name);
      if (!value) return std::nullopt;
      const auto on = SwitchValue(*value);
      if (!on) {
        reader.fault(name, QStringLiteral("\"%1\" is not true or false").arg(*value));
        return std::nullopt;
      }
      return *on ? QStringLiteral("1") : QStringLiteral("0");
    }
    case Kind::Port:
      if (const auto n = reader.number(name, 1, 65535, QStringLiteral("a TCP port")))
        return QString::number(*n);
      return std::nullopt;
    case Kind::DvrIndex:
      // The socket component counts DVRs from 1, so the index leaves room for one more.
      if (const auto n = reader.number(name, 0, 32766, QStringLiteral("a DVR index")))
        return QString::number(*n);
      return std::nullopt;
    case Kind::Minutes:
      if (const auto n = reader.number(name, 0, 32767, QStringLiteral("a number of minutes")))
        return QString::number(*n);
      return std::nullopt;
    case Kind::Seconds:
      if (const auto n = reader.number(name, 1, 3600, QStringLiteral("a number of seconds")))
        return QString::number(*n);
      return std::nullopt;
    case Kind::RowKey:
      if (const auto n = reader.number(name, 0, 2147483647, QStringLiteral("a database row key")))
        return QString::number(*n);
      return std::nullopt;
  }
  return std::nullopt;
}

std::optional<DvrSettings> ReadDvr(QSettings& settings, const QString& section,
                                   ConfigurationReading& reading) {
  SectionReader reader(settings, section, reading);
  DvrSettings dvr{section, QStringList(kConfigurationArraySize, QString())};
  QStringList known;
  bool complete = true;
  for (const DvrKey& key : kDvrKeys) {
    known << QString::fromLatin1(key.name);
    const auto entry = ReadDvrEntry(reader, key);
    if (entry)
      dvr.sCommands[key.index] = *entry;
    else
      complete = false;
  }
  reader.warnUnknownKeys(known);
  if (!complete) return std::nullopt;
  return dvr;
}

void ReadDatabase(QSettings& settings, ConfigurationReading& reading, ConfigurationUse use) {
  SectionReader reader(settings, QStringLiteral("database"), reading);
  reader.warnUnknownKeys(kDatabaseKeys);
  for (const QString& key : kDatabaseKeys) {
    const auto value = reader.text(key);
    const bool required = use == ConfigurationUse::BuiltInHost;
    if (value && value->trimmed().isEmpty() && required) reader.fault(key, QStringLiteral("missing"));
    if (!value) continue;
    if (key == u"connection")
      reading.configuration.databaseConnection = *value;
    else
      reading.configuration.keyFile = FromProgramFolder(*value);
  }
}

void ReadWorkstations(QSettings& settings, ConfigurationReading& reading) {
  SectionReader reader(settings, QStringLiteral("workstations"), reading);
  reader.warnUnknownKeys(kWorkstationKeys);
  WorkstationSettings& ws = reading.configuration.workstations;
  if (reader.has(QStringLiteral("listen_address"))) {
    if (const auto value = reader.text(QStringLiteral("listen_address"))) ws.listenAddress = *value;
  }
  QHostAddress address;
  bool mappedIpv4 = false;
  if (!address.setAddress(ws.listenAddress)) {
    reader.fault(QStringLiteral("listen_address"),
                 QStringLiteral("\"%1\" is not an IP address").arg(ws.listenAddress));
  } else if (address.protocol() == QAbstractSocket::IPv6Protocol) {
    address.toIPv4Address(&mappedIpv4);
  }
  // An IPv4 address written as IPv6 (::ffff:a.b.c.d) is no address a socket of this machine listens on.
  if (mappedIpv4)
    reader.fault(
        QStringLiteral("listen_address"),
        QStringLiteral("\"%1\" is an IPv4 address written as IPv6, on which nothing can listen; write "
                       "%2")
            .arg(ws.listenAddress, QHostAddress(address.toIPv4Address()).toString()));
  if (const auto value = reader.text(QStringLiteral("secret_file")))
    ws.secretFile = FromProgramFolder(*value);
  if (const auto value = reader.text(QStringLiteral("clients_file")))
    ws.clientsFile = FromProgramFolder(*value);
  const struct {
    const char* key;
    QString* target;
  } tlsFiles[] = {{"tls_certificate_file", &ws.tlsCertificateFile},
                  {"tls_key_file", &ws.tlsKeyFile},
                  {"tls_ca_file", &ws.tlsCaFile}};
  for (const auto& file : tlsFiles)
    if (const auto value = reader.text(QString::fromLatin1(file.key)))
      *file.target = FromProgramFolder(*value);
  if (ws.tlsCertificateFile.isEmpty() != ws.tlsKeyFile.isEmpty())
    reader.fault(QStringLiteral("tls_key_file"),
                 QStringLiteral("and tls_certificate_file go together; give both or neither"));
  if (!ws.tlsCaFile.isEmpty() && ws.tlsCertificateFile.isEmpty())
    reader.fault(QStringLiteral("tls_ca_file"),
                 QStringLiteral("needs tls_certificate_file and tls_key_file"));
  if (!ws.clientsFile.isEmpty() && !ws.secretFile.isEmpty())
    reader.fault(QStringLiteral("clients_file"),
                 QStringLiteral("and secret_file exclude each other; the clients file gives each workstation "
                                "its own secret"));
  if (!address.isNull() && !address.isLoopback() && ws.secretFile.isEmpty() && ws.clientsFile.isEmpty()) {
    reader.fault(
        QStringLiteral("secret_file"),
        QStringLiteral("missing; workstations outside this computer must authenticate with a shared secret"));
  }
  const struct {
    const char* key;
    qint64* target;
    qlonglong low, high;
  } limits[] = {{"max_record_bytes", &ws.maxRecordBytes, 64, 32 * 1024},
                {"max_clients", &ws.maxClients, 1, 10000},
                {"output_cap_bytes", &ws.outputCapBytes, 1024, 1024 * 1024 * 1024},
                {"auth_deadline_ms", &ws.authDeadlineMs, 100, 600000},
                {"max_pending_authentications", &ws.maxPendingAuthentications, 1, 1000},
                {"max_pending_per_address", &ws.maxPendingPerAddress, 1, 1000}};
  for (const auto& limit : limits) {
    const QString key = QString::fromLatin1(limit.key);
    if (!reader.has(key)) continue;
    if (const auto n = reader.number(key, limit.low, limit.high, QStringLiteral("a whole number")))
      *limit.target = *n;
  }
}

void ReadTimeZones(QSettings& settings, ConfigurationReading& reading) {
  SectionReader reader(settings, QStringLiteral("time_zones"), reading);
  reader.warnUnknownKeys(kTimeZoneKeys);
  TimeZoneSettings& tz = reading.configuration.timeZones;
  if (reader.has(QStringLiteral("source"))) {
    const auto source = reader.text(QStringLiteral("source"));
    if (source == u"icu") {
      tz.source = TimeZoneSettings::Source::Icu;
    } else if (source == u"registry_export") {
      tz.source = TimeZoneSettings::Source::RegistryExport;
    } else if (source) {
      reader.fault(QStringLiteral("source"),
                   QStringLiteral("\"%1\" is neither icu nor registry_export").arg(*source));
    }
  }
  if (const auto file = reader.text(QStringLiteral("registry_export_file")))
    tz.registryExportFile = FromProgramFolder(*file);
  if (tz.source == TimeZoneSettings::Source::RegistryExport && tz.registryExportFile.isEmpty())
    reader.fault(QStringLiteral("registry_export_file"),
                 QStringLiteral("missing; source is registry_export"));
}

void ReadHost(QSettings& settings, ConfigurationReading& reading) {
  SectionReader reader(settings, QStringLiteral("host"), reading);
  reader.warnUnknownKeys(kHostKeys);
  EventLogLimits& eventLog = reading.configuration.eventLog;
  if (reader.has(QStringLiteral("event_log_max_bytes")))
    if (const auto n = reader.number(QStringLiteral("event_log_max_bytes"), 65536, 1073741824,
                                     QStringLiteral("a size in bytes")))
      eventLog.maxBytes = *n;
  if (reader.has(QStringLiteral("event_log_kept_files")))
    if (const auto n = reader.number(QStringLiteral("event_log_kept_files"), 1, 100,
                                     QStringLiteral("a number of files")))
      eventLog.keptFiles = static_cast<int>(*n);
  if (reader.has(QStringLiteral("share_grace_seconds")))
    if (const auto n = reader.number(QStringLiteral("share_grace_seconds"), 0, 3600,
                                     QStringLiteral("a number of seconds")))
      reading.configuration.shareGraceSeconds = static_cast<int>(*n);
  const QString key = QStringLiteral("close_timeout_seconds");
  if (!reader.has(key)) return;
  if (const auto n = reader.number(key, 1, 3600, QStringLiteral("a number of seconds")))
    reading.configuration.closeTimeoutSeconds = static_cast<int>(*n);
  // systemd kills the service when its stop time-out runs out first, logins still taken.
  const int needed = reading.configuration.closeTimeoutSeconds + kStopMarginSeconds;
  if (needed > kPackagedStopTimeoutSeconds)
    reading.warnings << QStringLiteral(
                            "[host] %1: longer than the packaged systemd unit allows (TimeoutStopSec=%2); "
                            "raise TimeoutStopSec to at least %3 (docs/operations.md, Stopping)")
                            .arg(key)
                            .arg(kPackagedStopTimeoutSeconds)
                            .arg(needed);
}

void ReadMetrics(QSettings& settings, ConfigurationReading& reading) {
  SectionReader reader(settings, QStringLiteral("metrics"), reading);
  reader.warnUnknownKeys(kMetricsKeys);
  MetricsSettings& metrics = reading.configuration.metrics;
  if (reader.has(QStringLiteral("listen_address"))) {
    if (const auto value = reader.text(QStringLiteral("listen_address"))) metrics.listenAddress = *value;
  }
  QHostAddress address;
  if (!address.setAddress(metrics.listenAddress)) {
    reader.fault(QStringLiteral("listen_address"),
                 QStringLiteral("\"%1\" is not an IP address").arg(metrics.listenAddress));
  }
  if (const auto value = reader.text(QStringLiteral("token_file")))
    metrics.tokenFile = FromProgramFolder(*value);
  if (const auto value = reader.text(QStringLiteral("tls_certificate_file")))
    metrics.tlsCertificateFile = FromProgramFolder(*value);
  if (const auto value = reader.text(QStringLiteral("tls_key_file")))
    metrics.tlsKeyFile = FromProgramFolder(*value);
  if (metrics.tlsCertificateFile.isEmpty() != metrics.tlsKeyFile.isEmpty())
    reader.fault(QStringLiteral("tls_key_file"),
                 QStringLiteral("and tls_certificate_file go together; give both or neither"));
  if (reader.has(QStringLiteral("port"))) {
    if (const auto n = reader.number(QStringLiteral("port"), 1, 65535, QStringLiteral("a TCP port")))
      metrics.port = static_cast<quint16>(*n);
  } else if (reader.has(QStringLiteral("listen_address")) || reader.has(QStringLiteral("token_file"))) {
    reader.fault(QStringLiteral("port"), QStringLiteral("missing; the metrics endpoint needs a port"));
  }
  if (!address.isNull() && !address.isLoopback() && metrics.tokenFile.isEmpty()) {
    reader.fault(QStringLiteral("token_file"),
                 QStringLiteral("missing; a scraper outside this computer must send a bearer token"));
  }
}

// Two DVRs may not share a DVR index (one display window each) nor a
// listening port (one socket component each).
void CheckDvrsAreDistinct(ConfigurationReading& reading) {
  QHash<QString, QString> byIndex, byPort;
  for (const DvrSettings& dvr : reading.configuration.dvrs) {
    const QString index = dvr.entry(kDvrIndex), port = dvr.entry(kListenPort);
    if (byIndex.contains(index))
      reading.faults << QStringLiteral("[%1] index: %2 is already the index of [%3]")
                            .arg(dvr.section, index, byIndex.value(index));
    else
      byIndex.insert(index, dvr.section);
    if (byPort.contains(port))
      reading.faults << QStringLiteral("[%1] listen_port: %2 is already the listening port of [%3]")
                            .arg(dvr.section, port, byPort.value(port));
    else
      byPort.insert(port, dvr.section);
  }
}

// QSettings takes an unquoted ";" for the start of a comment and drops the
// rest of the line silently; a password or connection string cut there would
// fail much later and far from its cause.
void WarnUnquotedSemicolons(const QString& path, ConfigurationReading& reading) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return;
  int lineNumber = 0;
  while (!file.atEnd()) {
    const QString line = QString::fromUtf8(file.readLine()).trimmed();
    ++lineNumber;
    if (line.startsWith(u';') || line.startsWith(u'#') || line.startsWith(u'[')) continue;
    const qsizetype equals = line.indexOf(u'=');
    if (equals < 0) continue;
    bool quoted = false;
    for (qsizetype i = equals + 1; i < line.size(); ++i) {
      if (line.at(i) == u'"') quoted = !quoted;
      if (line.at(i) == u';' && !quoted) {
        reading.warnings << QStringLiteral(
                                "line %1: the text after \";\" is taken as a comment; put the value in "
                                "double quotes if it belongs to it")
                                .arg(lineNumber);
        break;
      }
    }
  }
}

}  // namespace

ConfigurationReading ReadHostConfiguration(const QString& path, ConfigurationUse use) {
  ConfigurationReading reading;
  reading.configuration.path = path;
  const QFileInfo info(path);
  if (!info.isFile() || !info.isReadable()) {
    reading.faults << QStringLiteral("%1: no readable configuration file there").arg(path);
    return reading;
  }
  QSettings settings(path, QSettings::IniFormat);
  if (settings.status() != QSettings::NoError) {
    reading.faults << QStringLiteral("%1: not a readable INI file").arg(path);
    return reading;
  }
  WarnUnquotedSemicolons(path, reading);
  ReadDatabase(settings, reading, use);
  ReadWorkstations(settings, reading);
  ReadTimeZones(settings, reading);
  ReadHost(settings, reading);
  ReadMetrics(settings, reading);
  const QStringList sections = settings.childGroups();
  bool anyDvrSection = false;
  for (const QString& section : sections) {
    if (section.startsWith(kDvrSectionPrefix) && use == ConfigurationUse::DbusService) {
      reading.warnings << QStringLiteral("[%1]: DVR sections are ignored by the D-Bus service").arg(section);
    } else if (section.startsWith(kDvrSectionPrefix)) {
      anyDvrSection = true;
      if (auto dvr = ReadDvr(settings, section, reading))
        reading.configuration.dvrs.push_back(std::move(*dvr));
    } else if (!kGlobalSections.contains(section)) {
      reading.warnings << QStringLiteral("[%1]: unknown section, ignored").arg(section);
    }
  }
  if (!anyDvrSection && use == ConfigurationUse::BuiltInHost)
    reading.faults << QStringLiteral("%1: no [dvr.<label>] section; nothing to run").arg(path);
  CheckDvrsAreDistinct(reading);
  return reading;
}

}  // namespace vistrand::host
