#include "hostdb/outbox/OutboxDelivery.h"

#include "foundation/FailureTrap.h"
#include "foundation/JsonText.h"
#include "hostdb/DatabaseErrors.h"

namespace vistrand {
namespace {

const QString kDeliveryKey = QStringLiteral("@DeliveryKey");
const QString kCmdIndex = QStringLiteral("@CmdIndex");
// The set-based form of a procedure: procedure + this, taking the runs as "@Rows".
const QString kBatchSuffix = QStringLiteral("_Batch");
const QString kRows = QStringLiteral("@Rows");

// The runs as the set-based form takes them: a JSON array of objects, one per
// run, each parameter but the command index under its name without "@"; a
// value not given is null. Written directly: it is on the writer's path for
// every row.
std::vector<BoundParameter> BatchParameters(const std::vector<std::vector<BoundParameter>>& runs) {
  QString rows;
  rows.reserve(static_cast<qsizetype>(runs.size()) * 256);
  rows += u'[';
  QVariant cmdIndex;
  for (const auto& run : runs) {
    if (rows.size() > 1) rows += u',';
    rows += u'{';
    bool first = true;
    for (const BoundParameter& parameter : run) {
      if (parameter.name.compare(kCmdIndex, Qt::CaseInsensitive) == 0) {
        cmdIndex = parameter.value;
        continue;
      }
      if (!first) rows += u',';
      first = false;
      AppendJsonString(rows, parameter.name.mid(1));
      rows += u':';
      if (parameter.value.isNull())
        rows += QStringLiteral("null");
      else
        AppendJsonString(rows, parameter.value.toString());
    }
    rows += u'}';
  }
  rows += u']';
  return {{kCmdIndex, cmdIndex}, {kRows, rows}};
}

DeliveryFailure FailureOf(const Failure& failure) {
  return {failure.number() ? failure.number() : DatabaseError::kUnavailable, failure.description()};
}

}  // namespace

bool DeliveryFailureIsPassing(std::int32_t number) {
  switch (number) {
    case DatabaseError::kUnavailable:
    case DatabaseError::kBusy:
    case DatabaseError::kConnectionClosed:
    case DatabaseError::kUnknownProcedure:
    case DatabaseError::kItemNotFound:
      return true;
    default:
      return false;
  }
}

void OutboxDelivery::SetAside(const OutboxEntry& entry, std::int32_t number, const QString& description,
                              DeliveryStep& step) {
  journal_.SetAside(entry.sequence, number, description);
  ++step.setAside;
  LogAlwaysEventFile(QStringLiteral("Vistrand, AlarmOutbox() ??? ERROR, the host database refused an alarm "
                                    "row for good, set aside as dead letter ") +
                     QString::number(entry.sequence) + QStringLiteral(" (see vistrand db outbox list): ") +
                     QString::number(number) + QStringLiteral(", ") + description);
}

std::optional<std::vector<BoundParameter>> OutboxDelivery::Bind(const OutboxEntry& entry,
                                                                DeliveryStep& step) {
  try {
    const QStringList declared = host_.ParameterNames(entry.procedure);
    ProcedureParameters pairs = entry.parameters;
    if (declared.contains(kDeliveryKey, Qt::CaseInsensitive))
      pairs.emplace_back(kDeliveryKey, journal_.DeliveryKey(entry.sequence));
    return BindProcedureParameters(declared, entry.cmdIndex, pairs);
  } catch (const Failure& failure) {
    step.failure = FailureOf(failure);
    return std::nullopt;
  }
}

DeliveryStep OutboxDelivery::DeliverNext() {
  DeliveryStep step;
  const std::vector<OutboxEntry> waiting = journal_.Waiting(kBatchRows);
  if (waiting.empty()) return step;
  // One transaction holds runs of one procedure: the leading stretch of them.
  std::vector<OutboxEntry> entries;
  std::vector<std::vector<BoundParameter>> runs;
  for (const OutboxEntry& entry : waiting) {
    if (entry.procedure != waiting.front().procedure || entry.cmdIndex != waiting.front().cmdIndex) break;
    auto run = Bind(entry, step);
    if (!run) return step;  // what every row needs is missing: all wait
    entries.push_back(entry);
    runs.push_back(std::move(*run));
  }
  try {
    StoreAll(entries.front().procedure, runs);
  } catch (const Failure& failure) {
    if (DeliveryFailureIsPassing(failure.number())) {
      step.failure = FailureOf(failure);
      return step;
    }
    DeliverOneByOne(entries, runs, step);
    return step;
  }
  std::vector<std::int64_t> sequences;
  for (const OutboxEntry& entry : entries) sequences.push_back(entry.sequence);
  journal_.Remove(sequences);
  step.delivered = static_cast<int>(entries.size());
  return step;
}

bool OutboxDelivery::HasBatchForm(const QString& procedure) {
  try {
    return host_.ParameterNames(procedure + kBatchSuffix).contains(kRows, Qt::CaseInsensitive);
  } catch (const Failure& failure) {
    if (failure.number() == DatabaseError::kUnknownProcedure) return false;
    throw;
  }
}

void OutboxDelivery::StoreAll(const QString& procedure,
                              const std::vector<std::vector<BoundParameter>>& runs) {
  // One statement for the whole batch where the host database has the
  // procedure's set-based form; a database whose procedures predate it gets
  // the runs one call each, in one transaction.
  if (HasBatchForm(procedure))
    host_.Execute(procedure + kBatchSuffix, BatchParameters(runs));
  else
    host_.ExecuteBatch(procedure, runs);
}

void OutboxDelivery::DeliverOneByOne(const std::vector<OutboxEntry>& entries,
                                     const std::vector<std::vector<BoundParameter>>& runs,
                                     DeliveryStep& step) {
  for (std::size_t i = 0; i < entries.size(); ++i) {
    try {
      host_.Execute(entries[i].procedure, runs[i]);
    } catch (const Failure& failure) {
      if (DeliveryFailureIsPassing(failure.number())) {
        step.failure = FailureOf(failure);
        return;
      }
      // A row stored before (its answer was lost, or the same alarm twice) is what was wanted.
      if (failure.number() != DatabaseError::kIntegrityViolation) {
        SetAside(entries[i], failure.number(), failure.description(), step);
        continue;
      }
    }
    journal_.Remove({entries[i].sequence});
    ++step.delivered;
  }
}

}  // namespace vistrand
