#pragma once

#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <optional>

namespace vistrand {

// The command code of a record (its first field's digits), when it has one.
std::optional<std::int32_t> RecordCode(QByteArrayView record);

// Commands that change something, and the grants and ends of the DVR's
// hold: each one leaves a line in the audit trail.
bool AuditedCommand(std::int32_t code);
bool GrantReply(std::int32_t code);

// What the audit trail records of one command: where it came from, who sent
// it as authenticated, and how it ended; claimed holds the operator and
// workstation names the record itself gives, if any.
struct CommandAuditEntry {
  QString dvr;
  QString client;
  QString identity;
  std::int32_t code = 0;
  QString outcome;
  QString claimed;
};
// Appends entry to Audit.log.
void WriteAuditEntry(const CommandAuditEntry& entry);
// The operator and workstation names a record of code gives ("OPERATOR@WORKSTATION"), or empty.
QString ClaimedNames(std::int32_t code, QByteArrayView record);

}  // namespace vistrand
